# Tests of the engine's stateless helpers: caps and format tables, back-end names, device
# paths, audio bins, frame conversion and image files, colour conversion routines, snapshot
# writing, background-removal parameters and their log descriptions.
file(GLOB ENGINE_HELPERS_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/helpers/*.cpp)
lumi_add_gtest(engine_helpers_test
  SOURCES ${ENGINE_HELPERS_TEST_SOURCES}
  LIBS mediaforge PkgConfig::GST_VIDEO Qt5::Core Qt5::Gui
  TIMEOUT 120)
target_include_directories(engine_helpers_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/helpers)

# The colour conversion test once more against the routines built without their AVX-512 steps:
# on a processor that has AVX-512 the test above takes those, and this one the AVX2 steps.
lumi_add_gtest(engine_colour_conversion_avx2_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/helpers/colour_conversion_test.cpp ${CMAKE_SOURCE_DIR}/engine/sources/ColorConversion.cpp
  TIMEOUT 120)
target_include_directories(engine_colour_conversion_avx2_test PRIVATE ${CMAKE_SOURCE_DIR}/engine/sources
  ${CMAKE_BINARY_DIR}/engine/include)
target_compile_definitions(engine_colour_conversion_avx2_test PRIVATE VEXA_COLOR_NO_AVX512 MEDIAFORGE_STATIC_DEFINE)
