# Keystone correction: document corner detection and ordering, the perspective matrix and
# the keystone parameter classes. The synthetic document photos come from the sheet finder's tests.
include(deps/OpenCV)
lumi_add_gtest(engine_keystone_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/keystone/quad_points_detector_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keystone/perspective_transform_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keystone/keystone_param_test.cpp
    ${CMAKE_SOURCE_DIR}/tests/libs/sheetfinder/SyntheticSheet.cpp
  LIBS mediaforge opencv_core opencv_imgproc Qt5::Core
  TIMEOUT 120)
target_include_directories(engine_keystone_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/libs/sheetfinder)
