# Capture devices: records, identification, modes and tables, availability, the audio
# service and system queries (one program); the device monitor over the test cameras of our
# plug-in, with hot-plug (a program of its own: it sets the test cameras before the engine
# starts and runs a Qt application).
set(DEVICES_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/devices)
lumi_add_gtest(engine_devices_test
  SOURCES ${DEVICES_TEST_DIR}/device_identity_test.cpp ${DEVICES_TEST_DIR}/device_modes_test.cpp
          ${DEVICES_TEST_DIR}/device_availability_test.cpp ${DEVICES_TEST_DIR}/audio_system_test.cpp
          ${DEVICES_TEST_DIR}/DeviceTestSupport.cpp
  LIBS mediaforge Qt5::Core Qt5::Test
  TIMEOUT 120)
lumi_add_gtest(engine_devices_monitor_test
  SOURCES ${DEVICES_TEST_DIR}/device_monitor_test.cpp ${DEVICES_TEST_DIR}/DeviceTestSupport.cpp
  LIBS mediaforge Qt5::Core Qt5::Test
  NO_MAIN
  TIMEOUT 120)
foreach(test engine_devices_test engine_devices_monitor_test)
  target_include_directories(${test} PRIVATE ${DEVICES_TEST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  # The test cameras live in our plug-in.
  if(TARGET gstlumiplatform)
    add_dependencies(${test} gstlumiplatform)
  endif()
endforeach()
