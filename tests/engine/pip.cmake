# The picture-in-picture graph and its first sources (test pattern, image, text). Both
# programs need GL, so they run under xvfb-run; the graph test plays pipelines for seconds.
lumi_add_gtest(engine_sources_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pip/sources_test.cpp
  LIBS mediaforge PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  XVFB TIMEOUT 600)
lumi_add_gtest(engine_pip_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pip/pip_graph_test.cpp
  LIBS mediaforge PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  XVFB HEAVY TIMEOUT 900)
# The graph builds the platform's stand-in elements (OpenGL mixer) by name.
if(TARGET gstlumiplatform)
  add_dependencies(engine_pip_test gstlumiplatform)
  add_dependencies(engine_sources_test gstlumiplatform)
endif()
# Changes to a running graph: live placement, element exchange, rebuilds, output snapshots.
lumi_add_gtest(engine_pip_live_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pip/pip_live_test.cpp
  LIBS mediaforge PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  XVFB HEAVY TIMEOUT 900)
if(TARGET gstlumiplatform)
  add_dependencies(engine_pip_live_test gstlumiplatform)
endif()
