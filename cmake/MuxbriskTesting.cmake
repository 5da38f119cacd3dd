# muxbrisk_add_test(<name> SOURCES <files...> [LIBS <targets...>]
#                   [PROPERTIES <test property> <value> ...])
# One GoogleTest executable (gtest, gmock and gtest_main linked), its cases
# discovered into ctest with the executable's name as their label (`ctest -L
# '^core_test$'` runs one suite). PROPERTIES go to every discovered case, e.g.
# `PROPERTIES RESOURCE_LOCK display` for cases that must own the X display.
#
# Windows executables run under Wine (the toolchain's emulator); their cases
# are listed when ctest starts rather than after the build, so building needs
# no Wine and the listing shares the test run's wineserver.
enable_testing()

if(CMAKE_CROSSCOMPILING AND MUXBRISK_WIN_SYSROOT)
  # GoogleTest for Windows is cross-built into the sysroot the first time.
  execute_process(
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/../tools/setup/win-gtest.sh" "${MUXBRISK_WIN_SYSROOT}"
    RESULT_VARIABLE _gtest_result)
  if(NOT _gtest_result EQUAL 0)
    message(FATAL_ERROR "GoogleTest for Windows could not be built into ${MUXBRISK_WIN_SYSROOT}")
  endif()
endif()

find_package(GTest REQUIRED)
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  set(MUXBRISK_DISCOVERY_MODE PRE_TEST)
else()
  set(MUXBRISK_DISCOVERY_MODE POST_BUILD)
endif()

function(muxbrisk_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  if(TARGET GTest::gmock)
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE ${MUXBRISK_DISCOVERY_MODE}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name} ${T_PROPERTIES})
endfunction()
