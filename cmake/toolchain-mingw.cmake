# Cross-build for 64-bit Windows with mingw-w64, posix thread model (std::thread
# and std::mutex need it), linked statically so an exe imports system DLLs only.
# Executables run under Wine through tools/setup/wine-run.sh, one prefix per
# build tree.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-ranlib CACHE FILEPATH "")

# Third-party libraries cross-built for Windows (GoogleTest, libpng,
# libjpeg-turbo) are installed into this sysroot.
set(MUXBRISK_WIN_SYSROOT "${CMAKE_BINARY_DIR}/win-sysroot" CACHE PATH
    "Prefix of the libraries cross-built for Windows")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MUXBRISK_WIN_SYSROOT)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} "${MUXBRISK_WIN_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_PREFIX_PATH "${MUXBRISK_WIN_SYSROOT}")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/mingw-static-libs.cmake")

# The wrapper takes the build tree first: the Wine prefix lives inside it.
get_filename_component(_wine_run "${CMAKE_CURRENT_LIST_DIR}/../tools/setup/wine-run.sh"
                       ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_wine_run};${CMAKE_BINARY_DIR}")
