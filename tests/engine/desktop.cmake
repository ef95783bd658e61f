# The desktop sources (painted text, window, screen, widget) on the test's own X server, with
# windows of a small X client; the screen test mixes the display into a running graph.
include(deps/XcbCapture)
lumi_add_gtest(engine_desktop_sources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/desktop/desktop_sources_test.cpp
  LIBS mediaforge PkgConfig::GST_VIDEO PkgConfig::XCB_CAPTURE Qt5::Core Qt5::Gui Qt5::Widgets
  XVFB TIMEOUT 600)
foreach(plugin gstlumiplatform gstscreengrab)
  if(TARGET ${plugin})
    add_dependencies(engine_desktop_sources_test ${plugin})
  endif()
endforeach()
