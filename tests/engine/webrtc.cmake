# WebRTC signalling and calls against a real Mosquitto broker that each test starts on a
# loopback port with a private configuration (TLS certificates made with the openssl tool).
set(WEBRTC_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/webrtc)
lumi_add_gtest(engine_mqtt_test
  SOURCES ${WEBRTC_TEST_DIR}/mqtt_test.cpp
  LIBS mediaforge Qt5::Core
  LABELS net TIMEOUT 600)
target_include_directories(engine_mqtt_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
