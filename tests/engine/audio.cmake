# Audio: the pieces of an audio branch on their own (control, conversion, delay element), and
# microphones in the picture-in-picture graph against a private PulseAudio server that the
# test starts and stops (xvfb-run for the graph's OpenGL mixer).
set(AUDIO_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/audio)
lumi_add_gtest(engine_audio_chain_test
  SOURCES ${AUDIO_TEST_DIR}/audio_chain_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO PkgConfig::GST_CHECK Qt5::Core Qt5::Test
  TIMEOUT 180)
lumi_add_gtest(engine_audio_graph_test
  SOURCES ${AUDIO_TEST_DIR}/audio_graph_test.cpp
  LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui Qt5::Test
  XVFB HEAVY TIMEOUT 900)
find_library(GST_APP_LIBRARY gstapp-1.0 REQUIRED)
foreach(t engine_audio_chain_test engine_audio_graph_test)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/tests/engine/helpers)
  target_link_libraries(${t} PRIVATE ${GST_APP_LIBRARY})
  # The delay element and the camera stand-ins live in our plug-in.
  if(TARGET gstlumiplatform)
    add_dependencies(${t} gstlumiplatform)
  endif()
endforeach()
