# Builds for 64-bit Windows on Debian, and runs what it built under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# Where the system places a program's heap at random, Wine's loader now and then finds its heap on the
# address of the page that Windows shares with every process. The program then ends before its first line
# with exit code 1 and, with Wine's messages off, without a word. Placed without randomness it never is.
execute_process(COMMAND setarch -R true RESULT_VARIABLE randomness_stays OUTPUT_QUIET ERROR_QUIET)
if(randomness_stays EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR setarch -R wine)
else()
    set(CMAKE_CROSSCOMPILING_EMULATOR wine)
endif()

list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
