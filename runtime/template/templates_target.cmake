# Creates muxbrisk_templates once, whichever of runtime/template and
# runtime/kinds is added first.
if(NOT TARGET muxbrisk_templates)
  add_library(muxbrisk_templates STATIC)
  cmake_path(SET _muxbrisk_tree NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../..")
  target_include_directories(muxbrisk_templates PUBLIC ${_muxbrisk_tree})
  if(TARGET muxbrisk_runtime)
    target_link_libraries(muxbrisk_runtime PUBLIC muxbrisk_templates)
  endif()
endif()
