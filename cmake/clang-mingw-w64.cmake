# The same target with a second, stricter compiler: Debian's clang and lld, against the headers and
# libraries of Debian's mingw-w64 (posix threads). The GNU C++ library is found where that GCC
# keeps it, which clang does not look for by itself under a "12-posix" name.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_PREFIX})
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

file(GLOB BREVLO_MINGW_GCC LIST_DIRECTORIES true /usr/lib/gcc/${MINGW_PREFIX}/*-posix)
list(GET BREVLO_MINGW_GCC 0 BREVLO_MINGW_GCC)
set(CMAKE_CXX_FLAGS_INIT "-isystem ${BREVLO_MINGW_GCC}/include/c++ -isystem ${BREVLO_MINGW_GCC}/include/c++/${MINGW_PREFIX} -isystem ${BREVLO_MINGW_GCC}/include/c++/backward")
# lld takes archives in any order, so the threads library may come first.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -L${BREVLO_MINGW_GCC} -lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
