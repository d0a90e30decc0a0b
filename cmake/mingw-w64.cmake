# Cross build for 64-bit Windows with the mingw-w64 tool chain:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(POLYTRAN_MINGW_PREFIX x86_64-w64-mingw32)
# The win32 thread model needs no thread library beside the program; take it
# when it is installed under its own name.
find_program(POLYTRAN_MINGW_CXX NAMES ${POLYTRAN_MINGW_PREFIX}-g++-win32 ${POLYTRAN_MINGW_PREFIX}-g++
             REQUIRED)
set(CMAKE_CXX_COMPILER ${POLYTRAN_MINGW_CXX})
set(CMAKE_RC_COMPILER ${POLYTRAN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${POLYTRAN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
