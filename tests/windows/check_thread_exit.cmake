# Fails when an object of a DLL that the machine's threads run in (OBJECTS, a list; NM, the
# toolchain's nm) registers a thread_local destructor, which calls __cxa_thread_atexit: the C++
# runtime then makes a thread key, which it deletes in the DLL's DLL_PROCESS_DETACH when the
# process ends, waiting for winpthreads' lock of its list of threads. A thread that ExitProcess
# ended while it held that lock (starting or ending) makes the process never end
# (sim/core/machine.h, at Lock()).
execute_process(COMMAND ${NM} -A -u ${OBJECTS} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${OBJECTS}")
endif()
string(REGEX MATCHALL "[^\n]*: +U __cxa_thread_atexit\n" uses "${out}")
if(uses)
  string(REGEX REPLACE ": +U __cxa_thread_atexit\n" ";" files "${uses}")
  message(FATAL_ERROR "a thread_local with a destructor in: ${files}")
endif()
