# Included at the end of project() in the Windows build: the platform files
# make find_library prefer import libraries (.dll.a), which would make the exe
# need DLLs; the build is static, so only archives are looked for.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
