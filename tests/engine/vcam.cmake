# Virtual camera records, service, protocol and client.
lumi_add_gtest(engine_vcam_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/virtual_device_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_service_test.cpp
  LIBS mediaforge dalrelay Qt5::Core
  LABELS unit net
  TIMEOUT 120)
add_dependencies(engine_vcam_test lumiscope-vcam-client)

# The virtual camera output of a running graph, read back through the service by a client.
lumi_add_gtest(engine_vcam_output_test NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_output_test.cpp ${CMAKE_CURRENT_LIST_DIR}/graph/graph_test_main.cpp
  LIBS mediaforge dalrelay Qt5::Core Qt5::Gui Qt5::Widgets PkgConfig::GST PkgConfig::GST_VIDEO
  LABELS unit net
  TIMEOUT 120)
target_include_directories(engine_vcam_output_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR}/graph)
if(TARGET gstvcamsink)
  add_dependencies(engine_vcam_output_test gstvcamsink)
endif()

# The virtual camera output of the picture-in-picture graph (GL: under xvfb-run).
lumi_add_gtest(engine_vcam_pip_test NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_pip_test.cpp ${CMAKE_CURRENT_LIST_DIR}/graph/graph_test_main.cpp
  LIBS mediaforge dalrelay Qt5::Core Qt5::Gui Qt5::Widgets PkgConfig::GST PkgConfig::GST_VIDEO
  LABELS unit net
  XVFB SERIAL TIMEOUT 180)
target_include_directories(engine_vcam_pip_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR}/graph)
foreach(plugin gstvcamsink gstlumiplatform)
  if(TARGET ${plugin})
    add_dependencies(engine_vcam_pip_test ${plugin})
  endif()
endforeach()
