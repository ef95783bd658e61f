# Stream and RTSP outputs of the picture-in-picture graph against real servers on loopback,
# each started and stopped by the test: nginx with the RTMP module (private configuration and
# port), srt-live-transmit, a receiving pipeline on udpsrc, a small HTTP server (python3), a fake
# FTL ingest of ours, and ffmpeg/ffprobe as RTSP clients. What each server received is read
# back with ffprobe. GL mixer under xvfb-run; a private PulseAudio server gives the tone.
set(STREAM_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/streams)
find_package(OpenSSL REQUIRED)
lumi_add_gtest(engine_stream_test
  SOURCES ${STREAM_TEST_DIR}/stream_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui Qt5::Network OpenSSL::Crypto
  LABELS net XVFB HEAVY TIMEOUT 1500)
target_include_directories(engine_stream_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support
  ${CMAKE_SOURCE_DIR}/tests/engine/encoders ${STREAM_TEST_DIR})
foreach(plugin gstlumiplatform gstftlpublish)
  if(TARGET ${plugin})
    add_dependencies(engine_stream_test ${plugin})
  endif()
endforeach()
