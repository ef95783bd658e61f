# The UVC camera in memory and the simulated kernel drivers that the camera-control tests
# drive: a test-only library, so the product library exports no fake (the check below holds
# it to that).
add_library(lumi_uvc_fake STATIC ${CMAKE_CURRENT_LIST_DIR}/uvcfake/VexaUvcFakeDevice.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/uvcfake/VexaUvcFakeDevice.h
                                 ${CMAKE_CURRENT_LIST_DIR}/uvcfake/VexaSimulatedDrivers.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/uvcfake/VexaSimulatedDrivers.h)
target_include_directories(lumi_uvc_fake PUBLIC ${CMAKE_CURRENT_LIST_DIR}/uvcfake)
target_link_libraries(lumi_uvc_fake PUBLIC mediaforge Qt5::Core)

# libmediaforge.so's dynamic symbols hold no test double ("Fake" other than the fakesink
# helpers, which build GStreamer fakesink branches of the product).
add_test(NAME engine_exports_no_test_fakes
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:mediaforge>
          -P ${CMAKE_CURRENT_LIST_DIR}/uvcfake/check_no_fake_exports.cmake)
set_tests_properties(engine_exports_no_test_fakes PROPERTIES LABELS unit TIMEOUT 60)
