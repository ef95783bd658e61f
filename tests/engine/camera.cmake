# Camera control and the camera source: the UVC transports, the device controller and the
# extension-unit base against the fake UVC camera, with a test camera the monitor lists.
set(CAMERA_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/camera)
lumi_add_gtest(engine_camera_control_test NO_MAIN
  SOURCES ${CAMERA_TEST_DIR}/camera_control_main.cpp ${CAMERA_TEST_DIR}/uvc_transport_test.cpp
          ${CAMERA_TEST_DIR}/device_controller_test.cpp ${CAMERA_TEST_DIR}/extension_unit_test.cpp
          ${CAMERA_TEST_DIR}/linux_transport_test.cpp ${CAMERA_TEST_DIR}/model_controllers_test.cpp
          ${CAMERA_TEST_DIR}/kernel_driver_test.cpp
  LIBS mediaforge lumi_uvc_fake Qt5::Core PkgConfig::GLIB
  TIMEOUT 120)
target_include_directories(engine_camera_control_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CAMERA_TEST_DIR})
lumi_add_gtest(engine_camera_source_test NO_MAIN
  SOURCES ${CAMERA_TEST_DIR}/capture_source_test.cpp
  LIBS mediaforge lumi_uvc_fake Qt5::Core Qt5::Gui PkgConfig::GST_VIDEO
  TIMEOUT 120)
target_include_directories(engine_camera_source_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CAMERA_TEST_DIR})
# Cameras mixed in the picture-in-picture graph: OpenGL, so under xvfb-run.
lumi_add_gtest(engine_camera_graph_test NO_MAIN
  SOURCES ${CAMERA_TEST_DIR}/camera_graph_test.cpp
  LIBS mediaforge Qt5::Core Qt5::Gui PkgConfig::GST_VIDEO
  XVFB HEAVY TIMEOUT 900)
target_include_directories(engine_camera_graph_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
if(TARGET gstlumiplatform)
  foreach(t engine_camera_control_test engine_camera_source_test engine_camera_graph_test)
    add_dependencies(${t} gstlumiplatform)
  endforeach()
endif()
