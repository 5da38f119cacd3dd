# The Windows user interface (Win32 controls, loop, dialogs, OLE drop):
# muxbrisk_ui_native, and what the Windows program needs around it.
set(_win32 ${CMAKE_CURRENT_LIST_DIR})

# A program names the backend it runs on (ui::nativeBackend(), defined here)
# when it starts its runtime.
add_library(muxbrisk_ui_native STATIC
  ${_win32}/button.cc
  ${_win32}/check_box.cc
  ${_win32}/combo_box.cc
  ${_win32}/common_dlg.cc
  ${_win32}/controls.cc
  ${_win32}/edit_box.cc
  ${_win32}/dpi.cc
  ${_win32}/gdi.cc
  ${_win32}/group_box.cc
  ${_win32}/label.cc
  ${_win32}/message_box.cc
  ${_win32}/ole_drop.cc
  ${_win32}/pic_btn.cc
  ${_win32}/process_bar.cc
  ${_win32}/tab_order.cc
  ${_win32}/timer.cc
  ${_win32}/win32_backend.cc
  ${_win32}/win32_control.cc
  ${_win32}/window.cc)
# Picture decoding and the OS services are the backend's own business: a
# program gets them from what it links itself.
target_link_libraries(muxbrisk_ui_native PUBLIC muxbrisk_ui PRIVATE muxbrisk_pictures muxbrisk_platform_native
  comctl32 comdlg32 ole32 oleaut32 uuid shell32 gdi32 user32)

# The program's icon and version information, for the executable.
set(MUXBRISK_WIN32_RESOURCES ${_win32}/muxbrisk.rc CACHE INTERNAL "")

# muxbrisk_win32_executable(<target> <app library>): makes <target> the
# Windows program, a GUI executable with the program's icon and version
# resource, linked with this user interface; and adds the tests of the
# program on it: the executable itself under Wine, and the application's
# scenarios on the real controls in the test's own process.
function(muxbrisk_win32_executable target app)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_sources(${target} PRIVATE ${MUXBRISK_WIN32_RESOURCES})
  # windres reports no dependencies: the resources are rebuilt when what
  # they embed changes.
  set_source_files_properties(${MUXBRISK_WIN32_RESOURCES} PROPERTIES OBJECT_DEPENDS
    "${dir}/muxbrisk.manifest;${CMAKE_SOURCE_DIR}/app/layouts/pictures/app.ico")
  target_link_libraries(${target} PRIVATE ${app} muxbrisk_ui_native)
  target_link_options(${target} PRIVATE -mwindows)

  cmake_path(SET handlers NORMALIZE "${CMAKE_SOURCE_DIR}/app/handlers.txt")
  muxbrisk_add_test(muxbrisk_win32_program_test
    SOURCES ${dir}/program_test.cc ${dir}/app_scenarios_test.cc ${dir}/update_screenshot_test.cc
            ${dir}/win32_test_support.cc ${CMAKE_SOURCE_DIR}/app/layouts/layout_tables.cc
    LIBS ${app} muxbrisk_ui_native muxbrisk_test_servers version
    PROPERTIES RESOURCE_LOCK display)
  add_dependencies(muxbrisk_win32_program_test ${target} muxbrisk_drag_source)
  target_compile_definitions(muxbrisk_win32_program_test PRIVATE
    MUXBRISK_HANDLERS_FILE="${handlers}"
    MUXBRISK_PROGRAM="$<TARGET_FILE:${target}>"
    MUXBRISK_DRAG_SOURCE="$<TARGET_FILE:muxbrisk_drag_source>")
endfunction()

# A drag source in a process of its own, for the drop tests.
add_executable(muxbrisk_drag_source ${_win32}/drag_source_main.cc)
target_link_libraries(muxbrisk_drag_source PRIVATE ole32 shell32 user32 gdi32)

# The tests run the real layouts on real windows, so they own the display
# (and the mouse) while they run.
cmake_path(SET _handlers NORMALIZE "${CMAKE_SOURCE_DIR}/app/handlers.txt")
muxbrisk_add_test(muxbrisk_win32_ui_test
  SOURCES ${_win32}/win32_test_support.cc ${_win32}/controls_test.cc ${_win32}/events_test.cc
          ${_win32}/loop_test.cc ${_win32}/dialogs_test.cc ${_win32}/ole_drop_test.cc ${_win32}/screenshot_test.cc
          ${_win32}/window_options_test.cc
          ${CMAKE_SOURCE_DIR}/app/layouts/layout_tables.cc ${MUXBRISK_WIN32_RESOURCES}
  LIBS muxbrisk_ui_native muxbrisk_layouts muxbrisk_runtime
  PROPERTIES RESOURCE_LOCK display)
add_dependencies(muxbrisk_win32_ui_test muxbrisk_drag_source)
target_compile_definitions(muxbrisk_win32_ui_test PRIVATE
  MUXBRISK_HANDLERS_FILE="${_handlers}"
  MUXBRISK_DRAG_SOURCE="$<TARGET_FILE:muxbrisk_drag_source>")
