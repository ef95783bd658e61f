# WebRTC outputs and sources: webrtcbin with its SDP and WebRTC libraries, json-glib for the
# signalling messages and Eclipse Paho's asynchronous client (with TLS) for the broker.
pkg_check_modules(GST_WEBRTC REQUIRED IMPORTED_TARGET GLOBAL gstreamer-webrtc-1.0 gstreamer-sdp-1.0)
pkg_check_modules(JSON_GLIB REQUIRED IMPORTED_TARGET GLOBAL json-glib-1.0)
find_package(eclipse-paho-mqtt-c REQUIRED)
target_link_libraries(mediaforge PRIVATE PkgConfig::GST_WEBRTC PkgConfig::JSON_GLIB
  eclipse-paho-mqtt-c::paho-mqtt3as)
