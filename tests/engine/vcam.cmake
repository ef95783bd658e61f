# Virtual camera records, service, protocol and client.
lumi_add_gtest(engine_vcam_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/virtual_device_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_service_test.cpp
  LIBS mediaforge dalrelay Qt5::Core
  LABELS unit net
  TIMEOUT 120)
add_dependencies(engine_vcam_test lumiscope-vcam-client)
