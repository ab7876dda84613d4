# A stand-in that passes the functions the machine does not simulate to the system's DLL exports
# at least every name the system's DLL exports (BUILTIN, the prefix's copy of Wine's builtin), and
# its SYSTEM_LIST is exactly that DLL's export table: when Wine's builtin changes, this fails and
# prints both lists (docs/maintaining.md says how the list is remade).
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/export_names.cmake)

if(NOT EXISTS ${BUILTIN})
  message(FATAL_ERROR "no ${BUILTIN}")
endif()
export_names(${BUILTIN} builtin_names)
export_names(${STANDIN} standin_names)
file(STRINGS ${SYSTEM_LIST} listed)
list(SORT listed)
if(NOT builtin_names STREQUAL listed)
  message(FATAL_ERROR "${BUILTIN} exports [${builtin_names}], ${SYSTEM_LIST} lists [${listed}]")
endif()
set(missing ${builtin_names})
list(REMOVE_ITEM missing ${standin_names})
if(missing)
  message(FATAL_ERROR "the stand-in lacks [${missing}] of ${BUILTIN}")
endif()
list(LENGTH builtin_names count)
message("the stand-in exports the ${count} names of the builtin")
