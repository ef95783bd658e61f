# Virtual camera records, service, protocol and client.
lumi_add_gtest(engine_vcam_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/virtual_device_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_service_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_hostile_client_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vcam/loopback_devices_test.cpp
  LIBS mediaforge dalrelay Qt5::Core
  LABELS unit net
  TIMEOUT 120)
add_dependencies(engine_vcam_test lumiscope-vcam-client)

# Descriptor exhaustion, in a program without the media engine (its threads need descriptors).
# The test counts the service's accept calls through its own accept4.
lumi_add_gtest(engine_vcam_exhaustion_test NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/vcam_exhaustion_test.cpp
  LIBS mediaforge dalrelay Qt5::Core
  LABELS unit net
  TIMEOUT 120)
target_link_options(engine_vcam_exhaustion_test PRIVATE "LINKER:--export-dynamic-symbol=accept4")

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
  LIBS mediaforge dalrelay Qt5::Core Qt5::Gui Qt5::Widgets PkgConfig::GST PkgConfig::GST_VIDEO PkgConfig::GST_GL
  LABELS unit net
  XVFB HEAVY TIMEOUT 600)
target_include_directories(engine_vcam_pip_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_LIST_DIR}/graph)
foreach(plugin gstvcamsink gstlumiplatform)
  if(TARGET ${plugin})
    add_dependencies(engine_vcam_pip_test ${plugin})
  endif()
endforeach()

# The message parser's fuzz target. Its corpus replays as a plain test with any compiler; the
# libFuzzer program is built with clang when LUMI_VCAM_FUZZ is on:
#   CC=clang CXX=clang++ cmake -B build-fuzz -DLUMI_VCAM_FUZZ=ON \
#     -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" && \
#   cmake --build build-fuzz --target engine_vcam_protocol_fuzz && \
#   build-fuzz/fuzz/engine_vcam_protocol_fuzz tests/engine/vcam/fuzz/corpus -max_total_time=300
lumi_add_gtest(engine_vcam_protocol_fuzz_corpus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vcam/fuzz/fuzz_corpus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/vcam/fuzz/fuzz_vcam_protocol.cpp
  LIBS mediaforge dalrelay Qt5::Core
  LABELS unit
  TIMEOUT 120)
option(LUMI_VCAM_FUZZ "Build the virtual camera message parser's libFuzzer target (clang)" OFF)
if(LUMI_VCAM_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "LUMI_VCAM_FUZZ needs clang (libFuzzer): the fuzz target is not built")
elseif(LUMI_VCAM_FUZZ)
  add_executable(engine_vcam_protocol_fuzz ${CMAKE_CURRENT_LIST_DIR}/vcam/fuzz/fuzz_vcam_protocol.cpp)
  target_link_libraries(engine_vcam_protocol_fuzz PRIVATE mediaforge dalrelay Qt5::Core)
  target_include_directories(engine_vcam_protocol_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_options(engine_vcam_protocol_fuzz PRIVATE -fsanitize=fuzzer)
  set_target_properties(engine_vcam_protocol_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endif()
