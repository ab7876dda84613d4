# The behaviour suite's sources, named file by file (the Linux suite, tests/CMakeLists.txt, and
# the Windows one, tests/windows/CMakeLists.txt).
set(ORV_SUITE_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/alloc_hook.cpp
  ${CMAKE_SOURCE_DIR}/tests/bluetooth_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/connections_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/gpio_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/hosted_conn_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/hosted_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/interfaces_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/last_error_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/layout_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/scenario_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/sim_api_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/sim_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/station_bss_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/state_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/station_connect_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/station_events_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/station_networks_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/station_profiles_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/station_stored_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/sweep_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/text_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/threads_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/tool_test.cpp)
