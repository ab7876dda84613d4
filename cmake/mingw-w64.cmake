# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The test programs run under Wine (wine64).
#
# C runtime: ORV_MINGW_CRT=ucrt (the default) links the Universal C Runtime, the one current MSVC
# builds use, so that a caller built with MSVC frees what the libraries hand over with its own
# free. mingw-w64's compiler driver links msvcrt.dll; its specs are rewritten here to link the UCRT
# import libraries instead. Debian's libstdc++, libgcc and libwinpthread were built for msvcrt:
# they link and run against the UCRT (the Wine tests show it), but mingw-w64 does not promise it.
# ORV_MINGW_CRT=msvcrt keeps the driver's default.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORV_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORV_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORV_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORV_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORV_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(ORV_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ORV_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORV_WINE64})
endif()

set(ORV_MINGW_CRT ucrt CACHE STRING "C runtime of the Windows build: ucrt or msvcrt")
set_property(CACHE ORV_MINGW_CRT PROPERTY STRINGS ucrt msvcrt)
# Kept for try_compile projects, which re-read this file in a folder of their own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORV_MINGW_CRT)

if(NOT ORV_MINGW_CRT MATCHES "^(ucrt|msvcrt)$")
  message(FATAL_ERROR "ORV_MINGW_CRT must be ucrt or msvcrt")
endif()
# The specs are made in either case: a test program of the msvcrt build links the UCRT
# (tests/windows, hpp_crt_test).
set(ORV_MINGW_UCRT_SPECS ${CMAKE_BINARY_DIR}/mingw-ucrt.specs)
if(NOT EXISTS ${ORV_MINGW_UCRT_SPECS})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs OUTPUT_VARIABLE dumped
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -dumpspecs failed")
  endif()
  string(REPLACE "-lmsvcrt" "-lucrt" dumped "${dumped}")
  file(WRITE ${ORV_MINGW_UCRT_SPECS} "${dumped}")
endif()
# libwinpthread (built for msvcrt) calls msvcrt's _setjmp; the UCRT's is __intrinsic_setjmp,
# with the same arguments.
set(ORV_MINGW_UCRT_LINK_FLAGS "-Wl,--defsym=_setjmp=__intrinsic_setjmp")
if(ORV_MINGW_CRT STREQUAL "ucrt")
  set(CMAKE_C_FLAGS_INIT "-specs=${ORV_MINGW_UCRT_SPECS} -D_UCRT")
  set(CMAKE_CXX_FLAGS_INIT "-specs=${ORV_MINGW_UCRT_SPECS} -D_UCRT")
  set(CMAKE_EXE_LINKER_FLAGS_INIT ${ORV_MINGW_UCRT_LINK_FLAGS})
  set(CMAKE_SHARED_LINKER_FLAGS_INIT ${ORV_MINGW_UCRT_LINK_FLAGS})
endif()
