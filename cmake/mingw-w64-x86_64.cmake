# Cross-build of the programs for 64-bit Windows with Debian's MinGW-w64
# (the POSIX threads flavour, which has the full C++ standard library).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs start from a plain directory, without the MinGW runtime DLLs
# beside them. Every thread's stack may grow to 64 MiB (reserved, committed
# only as used): the exact search recurses once per element, up to 1,024
# deep, where Windows gives 1 MiB by default.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--stack,67108864")
