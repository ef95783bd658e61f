# The editing graph: films, clips, the timeline build and thumbnails (generated films, no
# display), and preview, snapshots and renders read back with ffprobe and ffmpeg (GL under
# xvfb-run, a private PulseAudio server for the preview's sound).
set(EDITING_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/editing)
set(EDITING_TEST_LIBS mediaforge PkgConfig::GST PkgConfig::GST_VIDEO PkgConfig::GES Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Test)
# The programs define QT_NO_KEYWORDS (below), with which the shared precompiled header of the
# widget programs is not used: the first makes one of the same header with it, the second reuses it.
lumi_add_gtest(engine_editing_test NO_MAIN
  SOURCES ${EDITING_TEST_DIR}/editing_graph_test.cpp ${EDITING_TEST_DIR}/editing_main.cpp
  LIBS ${EDITING_TEST_LIBS}
  TIMEOUT 600 PCH <CommonTestHeaders.h>)
lumi_add_gtest(engine_editing_media_test NO_MAIN
  SOURCES ${EDITING_TEST_DIR}/editing_media_test.cpp ${EDITING_TEST_DIR}/editing_main.cpp
  LIBS ${EDITING_TEST_LIBS}
  XVFB HEAVY TIMEOUT 900 PCH_FROM engine_editing_test)
foreach(t engine_editing_test engine_editing_media_test)
  # The editing services' headers bring GLib's D-Bus ones, which name members "signals".
  target_compile_definitions(${t} PRIVATE QT_NO_KEYWORDS)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_SOURCE_DIR}/tests/engine/helpers
    ${CMAKE_SOURCE_DIR}/tests/engine/encoders ${EDITING_TEST_DIR})
  if(TARGET gstlumiplatform)
    add_dependencies(${t} gstlumiplatform)
  endif()
endforeach()
