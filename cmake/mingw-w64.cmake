# Cross-build for 64-bit Windows with Debian's mingw-w64 (POSIX threads flavour, for std::thread).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_alvo x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_alvo}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_alvo}-g++-posix)
set(CMAKE_RC_COMPILER ${_alvo}-windres)

# Libraries come from the toolchain's own root and from the cross-built cache (added by its user).
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_alvo})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static runtime: no libwinpthread/libstdc++ DLL has to sit beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
