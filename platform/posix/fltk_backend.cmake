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

set(_posix ${CMAKE_CURRENT_LIST_DIR})
add_library(muxbrisk_ui_native STATIC
  ${_posix}/button.cc
  ${_posix}/check_box.cc
  ${_posix}/combo_box.cc
  ${_posix}/drop_router.cc
  ${_posix}/edit_box.cc
  ${_posix}/file_dialog.cc
  ${_posix}/fltk_backend.cc
  ${_posix}/fltk_control.cc
  ${_posix}/fltk_style.cc
  ${_posix}/group_box.cc
  ${_posix}/invisible.cc
  ${_posix}/label.cc
  ${_posix}/label_lines.cc
  ${_posix}/message_box.cc
  ${_posix}/pic_btn.cc
  ${_posix}/progress_bar.cc
  ${_posix}/timer.cc
  ${_posix}/window.cc
  ${_posix}/x11_window.cc)
target_include_directories(muxbrisk_ui_native SYSTEM PUBLIC ${MUXBRISK_FLTK_INCLUDE})
target_link_libraries(muxbrisk_ui_native
  PUBLIC muxbrisk_runtime muxbrisk_platform_native
  PRIVATE ${MUXBRISK_FLTK_LIBRARY} ${MUXBRISK_FLTK_X_LIBRARIES} Fontconfig::Fontconfig Threads::Threads
          ${CMAKE_DL_LIBS})
# The runtime calls platform::uiBackend(), which this library defines: make
# the linker take it from here even when nothing before the runtime on the
# link line asks for it.
target_link_options(muxbrisk_ui_native INTERFACE "LINKER:--undefined=_ZN8platform9uiBackendEv")

# Line breaks of label text, without a display.
muxbrisk_add_test(muxbrisk_label_lines_test SOURCES ${_posix}/label_lines.cc ${_posix}/label_lines_test.cc)
target_include_directories(muxbrisk_label_lines_test PRIVATE ${CMAKE_SOURCE_DIR})

# The suites drive real widgets on the X display of the test run (make test
# starts Xvfb), reading pixels and taking the input focus, so they own the
# display while they run; window-manager and real drag cases start displays
# of their own.
add_executable(muxbrisk_xdnd_test_source ${_posix}/xdnd_test_source.cc)
target_link_libraries(muxbrisk_xdnd_test_source PRIVATE ${MUXBRISK_X11_LIBRARY})

muxbrisk_add_test(muxbrisk_fltk_test
  SOURCES ${_posix}/fltk_test_support.cc ${_posix}/simulated_input.cc ${_posix}/backend_fltk_test.cc ${_posix}/layout_fltk_test.cc
          ${_posix}/controls_fltk_test.cc ${_posix}/drop_fltk_test.cc ${_posix}/dialogs_fltk_test.cc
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
  SOURCES ${_posix}/fltk_test_support.cc ${_posix}/simulated_input.cc ${_posix}/app_scenarios_fltk_test.cc
  LIBS muxbrisk_app muxbrisk_ui_native ${MUXBRISK_FLTK_LIBRARY} ${MUXBRISK_FLTK_X_LIBRARIES} Fontconfig::Fontconfig
  PROPERTIES RESOURCE_LOCK display)
target_include_directories(muxbrisk_fltk_app_test SYSTEM PRIVATE ${MUXBRISK_FLTK_INCLUDE})
add_dependencies(muxbrisk_fltk_app_test muxbrisk-batch)
target_compile_definitions(muxbrisk_fltk_app_test PRIVATE MUXBRISK_BATCH_RUNNER="$<TARGET_FILE:muxbrisk-batch>")
target_compile_definitions(muxbrisk_fltk_app_test PRIVATE
  MUXBRISK_HANDLERS_FILE="${CMAKE_SOURCE_DIR}/app/handlers.txt")

# Pictures of the real program's windows for the README (tools/screenshots.sh).
add_executable(muxbrisk_screenshots ${_posix}/screenshots_main.cc ${_posix}/simulated_input.cc)
target_include_directories(muxbrisk_screenshots SYSTEM PRIVATE ${MUXBRISK_FLTK_INCLUDE})
target_link_libraries(muxbrisk_screenshots PRIVATE muxbrisk_app muxbrisk_test_servers muxbrisk_ui_native ${MUXBRISK_FLTK_LIBRARY}
  ${MUXBRISK_FLTK_X_LIBRARIES} Fontconfig::Fontconfig)
