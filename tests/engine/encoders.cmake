# Encoders and recordings: encoding profiles, the encoder's element chains, timestamp fix-up
# and encoder detection (unit), recordings of the picture-in-picture graph read back with
# ffprobe and ffmpeg (GL under xvfb-run, a private PulseAudio server for the tone), and a
# recording onto a small tmpfs that fills (a private mount namespace).
set(ENCODER_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/encoders)
lumi_add_gtest(engine_encoder_test
  SOURCES ${ENCODER_TEST_DIR}/encoding_profile_test.cpp ${ENCODER_TEST_DIR}/encoder_elements_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_CHECK Qt5::Core
  TIMEOUT 300)
lumi_add_gtest(engine_record_test
  SOURCES ${ENCODER_TEST_DIR}/record_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  XVFB HEAVY TIMEOUT 900)
# The disk-full test fills a tmpfs of its own: the program starts itself again inside a private
# mount namespace (tests/support/run-tmpfs.sh; skipped, 77, where none can be made).
lumi_add_gtest(engine_record_diskfull_test NO_MAIN
  SOURCES ${ENCODER_TEST_DIR}/record_diskfull_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  XVFB HEAVY TIMEOUT 600)
set_tests_properties(engine_record_diskfull_test PROPERTIES SKIP_RETURN_CODE 77)
foreach(t engine_encoder_test engine_record_test engine_record_diskfull_test)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/tests/engine/helpers ${ENCODER_TEST_DIR})
  if(TARGET gstlumiplatform)
    add_dependencies(${t} gstlumiplatform)
  endif()
endforeach()
