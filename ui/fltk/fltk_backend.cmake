# The Linux user-interface backend: FLTK 1.3 widgets on X11, linked
# statically from Debian's libfltk.a (about 0.7 MB in the program).
find_library(MUXBRISK_FLTK_LIBRARY NAMES libfltk.a fltk REQUIRED)
find_path(MUXBRISK_FLTK_INCLUDE FL/Fl.H REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Threads REQUIRED)
# The X libraries that libfltk.a calls. Debian's FLTK package does not pull
# in the development links of all of them, so the run-time names are tried
# as well.
set(MUXBRISK_FLTK_X_LIBRARIES)
foreach(lib Xft Xrender Xcursor Xfixes Xext Xinerama X11)
  find_library(MUXBRISK_${lib}_LIBRARY NAMES ${lib} lib${lib}.so.1 lib${lib}.so.2 lib${lib}.so.6 REQUIRED)
  list(APPEND MUXBRISK_FLTK_X_LIBRARIES ${MUXBRISK_${lib}_LIBRARY})
endforeach()

set(_fltk ${CMAKE_CURRENT_LIST_DIR})
add_library(muxbrisk_ui_native STATIC
  ${_fltk}/button.cc
  ${_fltk}/check_box.cc
  ${_fltk}/combo_box.cc
  ${_fltk}/drop_router.cc
  ${_fltk}/edit_box.cc
  ${_fltk}/file_dialog.cc
  ${_fltk}/fltk_backend.cc
  ${_fltk}/fltk_control.cc
  ${_fltk}/fltk_style.cc
  ${_fltk}/group_box.cc
  ${_fltk}/invisible.cc
  ${_fltk}/label.cc
  ${_fltk}/label_lines.cc
  ${_fltk}/message_box.cc
  ${_fltk}/pic_btn.cc
  ${_fltk}/process_bar.cc
  ${_fltk}/timer.cc
  ${_fltk}/window.cc
  ${_fltk}/x11_window.cc)
target_include_directories(muxbrisk_ui_native SYSTEM PUBLIC ${MUXBRISK_FLTK_INCLUDE})
# Picture decoding and the OS services are the backend's own business: a
# program gets them from what it links itself.
target_link_libraries(muxbrisk_ui_native
  PUBLIC muxbrisk_ui
  PRIVATE muxbrisk_pictures muxbrisk_platform_native ${MUXBRISK_FLTK_LIBRARY} ${MUXBRISK_FLTK_X_LIBRARIES} Fontconfig::Fontconfig Threads::Threads
          ${CMAKE_DL_LIBS})

# Line breaks of label text, without a display.
muxbrisk_add_test(muxbrisk_label_lines_test SOURCES ${_fltk}/label_lines.cc ${_fltk}/label_lines_test.cc)
target_include_directories(muxbrisk_label_lines_test PRIVATE ${CMAKE_SOURCE_DIR})

# The suites drive real widgets on the X display of the test run (make test
# starts Xvfb), reading pixels and taking the input focus, so they own the
# display while they run; window-manager and real drag cases start displays
# of their own.
add_executable(muxbrisk_xdnd_test_source ${_fltk}/xdnd_test_source.cc)
target_link_libraries(muxbrisk_xdnd_test_source PRIVATE ${MUXBRISK_X11_LIBRARY})

muxbrisk_add_test(muxbrisk_fltk_test
  SOURCES ${_fltk}/fltk_test_support.cc ${_fltk}/simulated_input.cc ${_fltk}/backend_fltk_test.cc ${_fltk}/layout_fltk_test.cc
          ${_fltk}/controls_fltk_test.cc ${_fltk}/drop_fltk_test.cc ${_fltk}/dialogs_fltk_test.cc
  LIBS muxbrisk_ui_native muxbrisk_layouts muxbrisk_runtime muxbrisk_platform_native ${MUXBRISK_FLTK_LIBRARY}
       ${MUXBRISK_FLTK_X_LIBRARIES} Fontconfig::Fontconfig
  PROPERTIES RESOURCE_LOCK display)
add_dependencies(muxbrisk_fltk_test muxbrisk_xdnd_test_source)
target_include_directories(muxbrisk_fltk_test SYSTEM PRIVATE ${MUXBRISK_FLTK_INCLUDE})
target_compile_definitions(muxbrisk_fltk_test PRIVATE
  MUXBRISK_HANDLERS_FILE="${CMAKE_SOURCE_DIR}/app/handlers.txt"
  MUXBRISK_XDND_SOURCE="$<TARGET_FILE:muxbrisk_xdnd_test_source>")

# The real program on the real widgets, through its main user scenarios.
muxbrisk_add_test(muxbrisk_fltk_app_test
  SOURCES ${_fltk}/fltk_test_support.cc ${_fltk}/simulated_input.cc ${_fltk}/app_scenarios_fltk_test.cc
  LIBS muxbrisk_app muxbrisk_ui_native muxbrisk_test_servers ${MUXBRISK_FLTK_LIBRARY} ${MUXBRISK_FLTK_X_LIBRARIES} Fontconfig::Fontconfig
  PROPERTIES RESOURCE_LOCK display)
target_include_directories(muxbrisk_fltk_app_test SYSTEM PRIVATE ${MUXBRISK_FLTK_INCLUDE})
add_dependencies(muxbrisk_fltk_app_test muxbrisk-batch)
target_compile_definitions(muxbrisk_fltk_app_test PRIVATE MUXBRISK_BATCH_RUNNER="$<TARGET_FILE:muxbrisk-batch>")
target_compile_definitions(muxbrisk_fltk_app_test PRIVATE
  MUXBRISK_HANDLERS_FILE="${CMAKE_SOURCE_DIR}/app/handlers.txt")
