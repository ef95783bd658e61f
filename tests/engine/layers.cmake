# The engine's layers (engine/README.md): a layer's files build only against the headers of
# their own layer and the layers below. For every layer a probe file including one of its
# headers is compiled with the settings of each layer below it, where it must fail for want of
# the header, and with the layer's own settings, where it must build (so the check cannot pass
# through a probe broken in another way). The probes are left out of the ordinary build; the
# test builds them.
if(TARGET mediaforge_graph)
  set(ENGINE_LAYER_ORDER mediaforge_base mediaforge_devices mediaforge_sources
    mediaforge_outputs mediaforge_graph)
  # One header of each layer, in the same order.
  set(ENGINE_LAYER_HEADERS VexaGstLog.h VexaGstDeviceMonitor.h Source.h VexaGstSink.h
    VexaGstStreamCore.h)
  set(ENGINE_LAYER_CASES "")
  list(LENGTH ENGINE_LAYER_ORDER layer_count)
  math(EXPR last "${layer_count} - 1")
  foreach(upper RANGE ${last})
    list(GET ENGINE_LAYER_HEADERS ${upper} header)
    foreach(lower RANGE ${upper})
      list(GET ENGINE_LAYER_ORDER ${lower} layer)
      string(REGEX REPLACE "\\.h$" "" header_name "${header}")
      set(probe layer_probe_${layer}_${header_name})
      add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/layers/layer_probe.cpp)
      target_compile_definitions(${probe} PRIVATE LAYER_PROBE_HEADER="${header}" QT_NO_KEYWORDS)
      target_link_libraries(${probe} PRIVATE ${layer})
      if(lower EQUAL upper)
        list(APPEND ENGINE_LAYER_CASES "${probe}:${header}:pass")
      else()
        list(APPEND ENGINE_LAYER_CASES "${probe}:${header}:fail")
      endif()
    endforeach()
  endforeach()
  set(cases_file ${CMAKE_CURRENT_BINARY_DIR}/engine_layers_cases.txt)
  list(JOIN ENGINE_LAYER_CASES "\n" cases_text)
  file(WRITE ${cases_file} "${cases_text}\n")
  add_test(NAME engine_layers_test
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DCASES_FILE=${cases_file}
      -P ${CMAKE_CURRENT_LIST_DIR}/layers/check_layers.cmake)
  # It runs the build tool in the build folder: alone, and with room for a loaded machine.
  set_tests_properties(engine_layers_test PROPERTIES LABELS "layers" RUN_SERIAL TRUE TIMEOUT 900)
endif()
