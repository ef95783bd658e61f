# Graph object, run cycle, bus, preview, sinks, and the platform stand-in elements. Each
# program has its own main: it keeps Qt off the GLib default context (QT_NO_GLIB), so that the
# engine's GLib thread serves the bus watches as in the application, and it enables the
# element-leak tracer before the engine initialises GStreamer.
set(GRAPH_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/graph)
set(GRAPH_TEST_LIBS mediaforge Qt5::Core Qt5::Gui Qt5::Widgets Qt5::Test PkgConfig::GST PkgConfig::GST_VIDEO)

lumi_add_gtest(engine_graph_run_test NO_MAIN
  SOURCES ${GRAPH_TEST_DIR}/graph_run_test.cpp ${GRAPH_TEST_DIR}/graph_test_main.cpp
  LIBS ${GRAPH_TEST_LIBS}
  TIMEOUT 240)
# The preview test types over the picture with XTest.
include(deps/Xcb)
lumi_add_gtest(engine_graph_preview_test NO_MAIN XVFB
  SOURCES ${GRAPH_TEST_DIR}/graph_preview_test.cpp ${GRAPH_TEST_DIR}/graph_test_main.cpp
  LIBS ${GRAPH_TEST_LIBS} PkgConfig::XCB PkgConfig::XCB_XTEST
  TIMEOUT 600)
lumi_add_gtest(platform_standins_test NO_MAIN XVFB
  SOURCES ${GRAPH_TEST_DIR}/standins_test.cpp ${GRAPH_TEST_DIR}/graph_test_main.cpp
  LIBS ${GRAPH_TEST_LIBS} PkgConfig::GST_CHECK
  TIMEOUT 600)
foreach(t engine_graph_run_test engine_graph_preview_test platform_standins_test)
  target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${GRAPH_TEST_DIR})
endforeach()
