# The stand-in of iphlpapi.dll keeps the system's IP Helper working for what the simulated machine
# does not simulate:
# - it exports exactly the names the builtin iphlpapi.dll of this Wine exports (the prefix's
#   system copy of it), which iphlpapi_system.txt lists;
# - ip_helper_test (through the Wine WRAPPER) reports the same with the stand-ins (in SIM_PREFIX)
#   as with Wine's own DLLs (in PREFIX), for the functions it asks directly and through Wine's
#   ws2_32 and netapi32, but for two lines: the system's iphlpapi.dll is loaded beside the
#   stand-in, and GetAdaptersAddresses, which the machine simulates, answers the built-in
#   scenario's adapters.
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)

set(builtin ${PREFIX}/drive_c/windows/system32/iphlpapi.dll)
if(NOT EXISTS ${builtin})
  message(FATAL_ERROR "no ${builtin}")
endif()
export_names(${builtin} wine_names)
export_names(${STANDIN} standin_names)
file(STRINGS ${SYSTEM_LIST} listed)
list(SORT listed)
if(NOT wine_names STREQUAL listed)
  message(FATAL_ERROR "Wine's iphlpapi.dll exports [${wine_names}], iphlpapi_system.txt lists [${listed}]")
endif()
if(NOT standin_names STREQUAL wine_names)
  message(FATAL_ERROR "the stand-in exports [${standin_names}], Wine's iphlpapi.dll [${wine_names}]")
endif()
list(LENGTH wine_names count)
message("the stand-in exports the ${count} names of Wine's iphlpapi.dll")

function(run prefix standins out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ORV_WINE_STANDINS=${standins}
                          ${WRAPPER} ${WINE} ${prefix} ${OUT}/ip_helper_${standins}.out ${PROGRAM}
                  OUTPUT_VARIABLE report RESULT_VARIABLE rc)
  message("ORV_WINE_STANDINS=${standins}:\n${report}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ip_helper_test failed (ORV_WINE_STANDINS=${standins})")
  endif()
  set(${out} "${report}" PARENT_SCOPE)
endfunction()
run(${PREFIX} 0 system)
run(${SIM_PREFIX} 1 simulated)

# The part that must be the same: up to GetAdaptersAddresses, without the module count.
foreach(report system simulated)
  string(REGEX REPLACE "\nGetAdaptersAddresses .*" "" head_${report} "${${report}}")
  string(REGEX REPLACE "\niphlpapi\\.dll modules [0-9]+" "" head_${report} "${head_${report}}")
endforeach()
set(problems "")
if(NOT head_system STREQUAL head_simulated)
  list(APPEND problems "the reports differ before GetAdaptersAddresses")
endif()
if(NOT system MATCHES "\nGetNumberOfInterfaces 0 count [1-9]" OR
   NOT system MATCHES "\nGetIfTable 0\n  if " OR NOT system MATCHES "\nGetIpAddrTable 0\n  ip " OR
   NOT system MATCHES "\nGetAdaptersInfo 0\n" OR
   NOT system MATCHES "^SIO_GET_INTERFACE_LIST 0\n  interface " OR
   NOT system MATCHES "\nNetWkstaTransportEnum 0\n" OR
   NOT system MATCHES "\nGetExtendedTcpTable 122 class 99 87\n")
  list(APPEND problems "Wine's own IP Helper did not answer every function")
endif()
if(NOT system MATCHES "\niphlpapi\\.dll modules 1\n")
  list(APPEND problems "without the stand-ins, iphlpapi.dll is not one module")
endif()
if(NOT simulated MATCHES "\niphlpapi\\.dll modules 2\n")
  list(APPEND problems "with the stand-in, the system's iphlpapi.dll is not loaded beside it")
endif()
string(CONCAT scenario "\nGetAdaptersAddresses 0\n  addresses Wi-Fi\n  addresses Ethernet\n"
       "  addresses Local Area Connection\\* 2\n  addresses Loopback Pseudo-Interface 1\n$")
if(NOT simulated MATCHES "${scenario}")
  list(APPEND problems "with the stand-ins, GetAdaptersAddresses does not answer the scenario")
endif()
if(system MATCHES "${scenario}")
  list(APPEND problems "without the stand-ins, GetAdaptersAddresses answers the scenario")
endif()
if(problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "the IP Helper with and without the stand-ins:\n  ${problems}")
endif()
