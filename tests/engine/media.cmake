# Media and network sources: type detection, media information, films, network streams, the
# SRT listener and transport-stream capture. Fixtures are made in the tests with gst-launch-1.0;
# the graph tests run under xvfb-run (OpenGL mixer) with real senders and servers on loopback.
set(MEDIA_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/media)
lumi_add_gtest(engine_srt_listener_test
  SOURCES ${MEDIA_TEST_DIR}/srt_listener_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  LABELS net XVFB HEAVY TIMEOUT 900)
foreach(t engine_srt_listener_test)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${MEDIA_TEST_DIR})
  if(TARGET gstlumiplatform)
    add_dependencies(${t} gstlumiplatform)
  endif()
endforeach()
# Transport-stream capture cards: test cameras whose streams are files made by the test.
lumi_add_gtest(engine_ts_capture_test NO_MAIN
  SOURCES ${MEDIA_TEST_DIR}/ts_capture_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  XVFB HEAVY TIMEOUT 900)
target_include_directories(engine_ts_capture_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${MEDIA_TEST_DIR}
  ${CMAKE_SOURCE_DIR}/tests/engine/camera)
if(TARGET gstlumiplatform)
  add_dependencies(engine_ts_capture_test gstlumiplatform)
endif()
lumi_add_gtest(engine_media_detect_test
  SOURCES ${MEDIA_TEST_DIR}/media_detect_test.cpp ${MEDIA_TEST_DIR}/fuzz/fuzz_media_info.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Test
  TIMEOUT 600)
target_include_directories(engine_media_detect_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${MEDIA_TEST_DIR})
# The live RTSP server the network source tests start on loopback.
pkg_check_modules(GST_RTSP_SERVER REQUIRED IMPORTED_TARGET gstreamer-rtsp-server-1.0)
add_executable(rtsp_test_server ${MEDIA_TEST_DIR}/rtsp_test_server.cpp)
target_link_libraries(rtsp_test_server PRIVATE PkgConfig::GST PkgConfig::GST_RTSP_SERVER)
set_target_properties(rtsp_test_server PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
lumi_add_gtest(engine_film_network_test
  SOURCES ${MEDIA_TEST_DIR}/film_network_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui Qt5::Network
  LABELS net XVFB HEAVY TIMEOUT 900)
target_include_directories(engine_film_network_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${MEDIA_TEST_DIR})
target_compile_definitions(engine_film_network_test PRIVATE
  RTSP_TEST_SERVER="$<TARGET_FILE:rtsp_test_server>")
add_dependencies(engine_film_network_test rtsp_test_server)
if(TARGET gstlumiplatform)
  add_dependencies(engine_film_network_test gstlumiplatform)
endif()

# The media information fuzz target as a libFuzzer program (clang only).
option(LUMI_MEDIA_FUZZ "Build the media information fuzz target (clang, libFuzzer)" OFF)
if(LUMI_MEDIA_FUZZ)
  add_executable(engine_fuzz_media_info ${MEDIA_TEST_DIR}/fuzz/fuzz_media_info.cpp)
  target_link_libraries(engine_fuzz_media_info PRIVATE mediaforge PkgConfig::GST Qt5::Core)
  target_include_directories(engine_fuzz_media_info PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_options(engine_fuzz_media_info PRIVATE -fsanitize=fuzzer)
  set_target_properties(engine_fuzz_media_info PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
