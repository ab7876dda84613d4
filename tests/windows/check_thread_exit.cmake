# Fails when an object of a DLL that the machine's threads run in (OBJECTS, a list; NM and
# OBJDUMP, the toolchain's) gives the DLL an exit handler that waits for one of winpthreads'
# locks of the whole process. Those handlers run in the DLL's DLL_PROCESS_DETACH when the process
# ends, after ExitProcess ended the other threads, and a thread ended while it held such a lock
# (starting or ending, or at its first use of a condition variable) makes the process never end
# (sim/core/machine.h, at Lock()). Two kinds are known:
# - a thread_local with a destructor (a call of __cxa_thread_atexit): the C++ runtime deletes its
#   thread key at exit, under the lock of winpthreads' list of threads;
# - a static destructor (__tcf_N) that destroys a condition variable: winpthreads takes the spin
#   lock of statically initialized conditions.
execute_process(COMMAND ${NM} -A -u ${OBJECTS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${OBJECTS}")
endif()
set(bad "")
string(REGEX MATCHALL "[^\n]*: +U __cxa_thread_atexit\n" uses "${out}")
foreach(use IN LISTS uses)
  string(REGEX REPLACE ": +U __cxa_thread_atexit\n" "" file "${use}")
  list(APPEND bad "a thread_local with a destructor in ${file}")
endforeach()
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${OBJDUMP} -dr ${object} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot disassemble ${object}")
  endif()
  # Each function from its label to the next one; the relocations name what it calls.
  string(REGEX MATCHALL "\n[0-9a-f]+ <__tcf_[0-9]+>:\n([^\n]+\n)*" handlers "${out}")
  foreach(handler IN LISTS handlers)
    if(handler MATCHES "(_ZNSt18condition_variableD[12]Ev|_ZNSt3_V222condition_variable_anyD[12]Ev|pthread_cond_destroy)")
      list(APPEND bad "a static destructor of ${object} destroys a condition variable (${CMAKE_MATCH_1})")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n" bad)
  message(FATAL_ERROR "${bad}")
endif()
