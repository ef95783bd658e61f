# Keystone quad detection (sources/QuadPointsDetector) runs libsheetfinder; the perspective
# matrix (sources/PerspectiveTransform) comes from OpenCV's imgproc.
include(deps/OpenCV)
if(NOT TARGET sheetfinder)
  # A build of a subset of folders without libs/sheetfinder still gets the library.
  add_subdirectory(${CMAKE_SOURCE_DIR}/libs/sheetfinder ${CMAKE_BINARY_DIR}/engine/sheetfinder)
endif()
target_link_libraries(mediaforge PRIVATE sheetfinder opencv_core opencv_imgproc)
