# Picture features of camera sources: sticker effect files, the camera's feature bookkeeping,
# and the features in running camera branches (OpenGL, under xvfb-run).
find_package(OpenSSL REQUIRED GLOBAL)
set(FEATURES_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/features)
lumi_add_gtest(engine_sticker_cfg_test
  SOURCES ${FEATURES_TEST_DIR}/sticker_cfg_test.cpp
  LIBS mediaforge Qt5::Core OpenSSL::Crypto
  TIMEOUT 120)
target_include_directories(engine_sticker_cfg_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${FEATURES_TEST_DIR})
# Features in running camera branches: OpenGL, so under xvfb-run.
include(deps/OpenCV)
lumi_add_gtest(engine_camera_features_test NO_MAIN
  SOURCES ${FEATURES_TEST_DIR}/camera_features_test.cpp ${FEATURES_TEST_DIR}/RecordingFaceFilter.cpp
          ${CMAKE_SOURCE_DIR}/tests/libs/sheetfinder/SyntheticSheet.cpp
  LIBS mediaforge Qt5::Core Qt5::Gui PkgConfig::GST_VIDEO OpenSSL::Crypto opencv_core opencv_imgproc opencv_imgcodecs
  XVFB HEAVY TIMEOUT 600)
target_include_directories(engine_camera_features_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support
  ${CMAKE_SOURCE_DIR}/tests/engine/camera ${CMAKE_SOURCE_DIR}/tests/libs/sheetfinder ${FEATURES_TEST_DIR})
target_link_libraries(engine_camera_features_test PRIVATE PkgConfig::GST)
# The person segmentation runs the shipped model on people photographs Debian ships.
target_compile_definitions(engine_camera_features_test PRIVATE LUMI_MODEL_DIR="${LUMI_MODEL_DIR}"
  LUMI_PORTRAIT="/usr/lib/python3/dist-packages/skimage/data/astronaut.png")
if(TARGET gstlumiplatform)
  add_dependencies(engine_camera_features_test gstlumiplatform)
endif()
# Body and face detection on opencv-doc's sample video and photograph.
lumi_add_gtest(engine_detection_test
  SOURCES ${FEATURES_TEST_DIR}/detection_test.cpp
  LIBS mediaforge Qt5::Core PkgConfig::GST_VIDEO
  TIMEOUT 300)
target_include_directories(engine_detection_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
if(TARGET gstlumiplatform)
  add_dependencies(engine_detection_test gstlumiplatform)
endif()
# The chroma-key stage's shader and the transformation pass's key against the keying rule,
# pixel by pixel (OpenGL, under xvfb-run).
lumi_add_gtest(engine_chroma_key_shader_test
  SOURCES ${FEATURES_TEST_DIR}/chroma_key_shader_test.cpp
  LIBS mediaforge Qt5::Core Qt5::Gui PkgConfig::GST_VIDEO
  XVFB TIMEOUT 300)
target_include_directories(engine_chroma_key_shader_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support
  ${CMAKE_SOURCE_DIR}/engine/sources)
target_link_libraries(engine_chroma_key_shader_test PRIVATE PkgConfig::GST)
if(TARGET gstlumiplatform)
  add_dependencies(engine_chroma_key_shader_test gstlumiplatform)
endif()
# The transformation pass's perspective warp against the inverse matrix worked out here, pixel by
# pixel (OpenGL, under xvfb-run).
lumi_add_gtest(engine_keystone_pass_test
  SOURCES ${FEATURES_TEST_DIR}/keystone_pass_test.cpp
  LIBS mediaforge Qt5::Core PkgConfig::GST_VIDEO
  XVFB TIMEOUT 300)
target_include_directories(engine_keystone_pass_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(engine_keystone_pass_test PRIVATE PkgConfig::GST)
if(TARGET gstlumiplatform)
  add_dependencies(engine_keystone_pass_test gstlumiplatform)
endif()
