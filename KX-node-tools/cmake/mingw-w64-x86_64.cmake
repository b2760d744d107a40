# Cross build for Windows x64 with mingw-w64's posix-threads compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_kx_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_kx_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_kx_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_kx_triple}-windres)
set(CMAKE_DLLTOOL ${_kx_triple}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${_kx_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
