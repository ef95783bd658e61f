# Tests of the engine's stateless helpers: caps and format tables, back-end names, device
# paths, audio bins, frame conversion and image files, colour conversion routines, snapshot
# writing, background-removal parameters and their log descriptions.
file(GLOB ENGINE_HELPERS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/helpers/*.cpp)
lumi_add_gtest(engine_helpers_test
  SOURCES ${ENGINE_HELPERS_TEST_SOURCES}
  LIBS mediaforge PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  TIMEOUT 120)
target_include_directories(engine_helpers_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/helpers)
