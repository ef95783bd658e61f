# WebRTC signalling and calls against a real Mosquitto broker that each test starts on a
# loopback port with a private configuration (TLS certificates made with the openssl tool).
set(WEBRTC_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/webrtc)
pkg_check_modules(WEBRTC_TEST REQUIRED IMPORTED_TARGET gstreamer-webrtc-1.0 gstreamer-sdp-1.0 gstreamer-app-1.0)
lumi_add_gtest(engine_mqtt_test
  SOURCES ${WEBRTC_TEST_DIR}/mqtt_test.cpp
  LIBS mediaforge Qt5::Core
  LABELS net TIMEOUT 600)
target_include_directories(engine_mqtt_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

# Calls of the picture-in-picture graph (GL mixer under xvfb-run): an H.264 test camera and a
# tone from a private PulseAudio server go to the test's own webrtcbin peer.
lumi_add_gtest(engine_webrtc_call_test
  SOURCES ${WEBRTC_TEST_DIR}/webrtc_call_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui PkgConfig::WEBRTC_TEST
  LABELS net XVFB NO_MAIN TIMEOUT 900)
target_include_directories(engine_webrtc_call_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support
  ${CMAKE_SOURCE_DIR}/tests/engine/encoders ${CMAKE_SOURCE_DIR}/tests/engine/camera ${WEBRTC_TEST_DIR})
if(TARGET gstlumiplatform)
  add_dependencies(engine_webrtc_call_test gstlumiplatform)
endif()

# The browser callee: Debian's chromium loads a page that speaks the signalling protocol with the
# mqtt npm client through the broker's WebSocket listener. The client is installed from the npm
# registry into the build folder, beside the page.
set(WEBRTC_BROWSER_DIR ${CMAKE_BINARY_DIR}/tests/webrtc-browser)
set(WEBRTC_MQTT_VERSION 5.17.0)
find_program(LUMI_NPM npm)
configure_file(${WEBRTC_TEST_DIR}/browser/callee.html ${WEBRTC_BROWSER_DIR}/callee.html COPYONLY)
if(LUMI_NPM)
  add_custom_command(
    OUTPUT ${WEBRTC_BROWSER_DIR}/node_modules/mqtt/dist/mqtt.min.js
    COMMAND ${LUMI_NPM} install --prefix ${WEBRTC_BROWSER_DIR} --no-audit --no-fund --no-save
            mqtt@${WEBRTC_MQTT_VERSION} > ${WEBRTC_BROWSER_DIR}/npm.log 2>&1
    COMMENT "Installing the mqtt npm client for the browser WebRTC test"
    VERBATIM)
  add_custom_target(webrtc_browser_client DEPENDS ${WEBRTC_BROWSER_DIR}/node_modules/mqtt/dist/mqtt.min.js)
  add_dependencies(engine_webrtc_call_test webrtc_browser_client)
endif()
target_compile_definitions(engine_webrtc_call_test PRIVATE WEBRTC_BROWSER_DIR="${WEBRTC_BROWSER_DIR}")
