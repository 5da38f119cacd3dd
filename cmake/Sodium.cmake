# libsodium, for the signature check of updates: Debian's libsodium-dev on
# Linux, the static library cross-built into the sysroot for Windows
# (tools/setup/win-deps.sh).
find_path(SODIUM_INCLUDE_DIR sodium.h REQUIRED)
if(WIN32)
  find_library(SODIUM_LIBRARY NAMES libsodium.a sodium REQUIRED)
else()
  find_library(SODIUM_LIBRARY NAMES sodium REQUIRED)
endif()
add_library(muxbrisk_sodium INTERFACE)
target_include_directories(muxbrisk_sodium SYSTEM INTERFACE ${SODIUM_INCLUDE_DIR})
target_link_libraries(muxbrisk_sodium INTERFACE ${SODIUM_LIBRARY})
if(WIN32)
  target_compile_definitions(muxbrisk_sodium INTERFACE SODIUM_STATIC)
endif()
