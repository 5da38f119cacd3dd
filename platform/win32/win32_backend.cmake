# The Windows user interface (Win32 controls, loop, dialogs, OLE drop):
# muxbrisk_ui_native, and what the Windows program needs around it.
set(_win32 ${CMAKE_CURRENT_LIST_DIR})

add_library(muxbrisk_ui_native STATIC
  ${_win32}/button.cc
  ${_win32}/check_box.cc
  ${_win32}/combo_box.cc
  ${_win32}/common_dlg.cc
  ${_win32}/controls.cc
  ${_win32}/edit_box.cc
  ${_win32}/gdi.cc
  ${_win32}/group_box.cc
  ${_win32}/label.cc
  ${_win32}/message_box.cc
  ${_win32}/ole_drop.cc
  ${_win32}/pic_btn.cc
  ${_win32}/progress_bar.cc
  ${_win32}/timer.cc
  ${_win32}/win32_backend.cc
  ${_win32}/win32_control.cc
  ${_win32}/window.cc)
target_link_libraries(muxbrisk_ui_native PUBLIC muxbrisk_runtime muxbrisk_platform_native
  comctl32 comdlg32 ole32 oleaut32 uuid shell32 gdi32 user32)

# The program's icon and version information, for the executable.
set(MUXBRISK_WIN32_RESOURCES ${_win32}/muxbrisk.rc CACHE INTERNAL "")

# muxbrisk_win32_executable(<target>): makes <target> the Windows program, a
# GUI executable with the program's icon and version resource, linked with
# this user interface.
function(muxbrisk_win32_executable target)
  target_sources(${target} PRIVATE ${MUXBRISK_WIN32_RESOURCES})
  target_link_libraries(${target} PRIVATE muxbrisk_ui_native)
  target_link_options(${target} PRIVATE -mwindows)
endfunction()
