# Project-wide build settings and the helpers every folder uses.
#
# The build tree mirrors the installed bundle:
#   bundle/bin                 programs
#   bundle/lib                 our shared libraries (RPATH $ORIGIN/../lib)
#   bundle/lib/gstreamer-1.0   our GStreamer plug-ins
#   bundle/Resources           translations, skins, deviceInfoINI, ApInfo.ini, EffectResource
include_guard(GLOBAL)
include(GenerateExportHeader)

# The compiler cache is shared by every checkout on the machine: paths under the checkout are
# hashed relative to it and the compiler's working folder is left out of the key, so a clone in
# another folder (CI's) hits what a developer's own build left behind.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(lumi_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${lumi_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${lumi_ccache})
endif()

set(LUMI_BUNDLE_DIR ${CMAKE_BINARY_DIR}/bundle)
set(LUMI_BIN_DIR ${LUMI_BUNDLE_DIR}/bin)
set(LUMI_LIB_DIR ${LUMI_BUNDLE_DIR}/lib)
set(LUMI_PLUGIN_DIR ${LUMI_BUNDLE_DIR}/lib/gstreamer-1.0)
set(LUMI_RESOURCES_DIR ${LUMI_BUNDLE_DIR}/Resources)
file(MAKE_DIRECTORY ${LUMI_BIN_DIR} ${LUMI_LIB_DIR} ${LUMI_PLUGIN_DIR} ${LUMI_RESOURCES_DIR})

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${LUMI_BIN_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${LUMI_LIB_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/archive)

set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN/../lib;$ORIGIN/..")
set(CMAKE_INSTALL_RPATH "$ORIGIN/../lib;$ORIGIN/..")

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# The everyday build (RelWithDebInfo) keeps line tables and function names (-g1: enough for the
# stacks of a hung test and for perf) but not the full description of every type and local,
# which took about a third of the compile time and much of the link time. (Debian 12's mold was
# tried as the linker: it lays out some programs' thread-local data so that they fail to load.)
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

option(LUMI_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(LUMI_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(LUMI_SANITIZE AND LUMI_SANITIZE_THREAD)
  message(FATAL_ERROR "LUMI_SANITIZE and LUMI_SANITIZE_THREAD cannot be combined")
endif()
if(LUMI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(LUMI_SANITIZE_THREAD)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/LumiDeps.cmake)

# lumi_shared_library(<target> OUTPUT <name> SOURCES ... [EXPORT_MACRO <NAME>])
# A shared library with hidden visibility and a generated <target>_export.h.
function(lumi_shared_library target)
  cmake_parse_arguments(A "" "OUTPUT;EXPORT_MACRO" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${A_SOURCES})
  if(A_OUTPUT)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_OUTPUT})
  endif()
  if(NOT A_EXPORT_MACRO)
    string(TOUPPER "${target}_EXPORT" A_EXPORT_MACRO)
  endif()
  generate_export_header(${target}
    EXPORT_MACRO_NAME ${A_EXPORT_MACRO}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/include/${target}_export.h)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/include)
endfunction()

# lumi_gst_plugin(<target> SOURCES ...): a GStreamer plug-in module in bundle/lib/gstreamer-1.0.
function(lumi_gst_plugin target)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  add_library(${target} MODULE ${A_SOURCES})
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${LUMI_PLUGIN_DIR}
    PREFIX "lib"
    BUILD_RPATH "$ORIGIN/..;$ORIGIN/../../lib"
    INSTALL_RPATH "$ORIGIN/..")
  target_link_libraries(${target} PRIVATE PkgConfig::GST)
endfunction()
