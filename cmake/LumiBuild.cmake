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
  # The sloppiness lets it cache the compiles that start from a precompiled header (see below):
  # that header is written moments before they run, and its macros are taken as they are.
  # Depend mode: on a miss the compiler's own dependency file lists the headers, instead of a
  # second run of the preprocessor over every header (a tenth of a compile here); hits then come
  # from the direct mode alone, which is what a checkout in another folder hits anyway.
  set(lumi_ccache ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
  # GCC's precompiled header is a dump of the compiler's memory, with addresses that address
  # space randomisation makes different in every compile: a header compiled anew (in a clone,
  # or after a miss) differed from the one the cache knew, and every compile starting from it
  # missed. With randomisation off for the compiler (setarch -R), the same header compiles to
  # the same bytes in any folder. (Only where the system allows it.)
  find_program(LUMI_SETARCH setarch)
  if(LUMI_SETARCH)
    execute_process(COMMAND ${LUMI_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R true
      RESULT_VARIABLE lumi_setarch_result OUTPUT_QUIET ERROR_QUIET)
    if(lumi_setarch_result EQUAL 0)
      list(PREPEND lumi_ccache ${LUMI_SETARCH} ${CMAKE_HOST_SYSTEM_PROCESSOR} -R)
    endif()
  endif()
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
# tried as the linker: it lays out some programs' thread-local data so that they fail to load.
# Debian 12's lld links in a fifth of GNU ld's time, but with it the transformation element of
# our GStreamer plug-in cannot be put into a pipeline: engine_keystone_pass_test fails.)
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

# The test and benchmark programs (lumi_add_gtest, bench/) link with lld, in a quarter to a half
# of GNU ld's time; they are most of the build's links. The product's libraries, plug-ins and
# programs stay on GNU ld (see above). Without lld they link with GNU ld too.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld LUMI_HAVE_LLD)
set(LUMI_TEST_LINK_OPTIONS "")
if(LUMI_HAVE_LLD)
  set(LUMI_TEST_LINK_OPTIONS -fuse-ld=lld)
endif()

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

# Precompiled headers. Most of a compile here is spent reading the same outside headers (Qt,
# GStreamer, OpenCV, dlib, GoogleTest) again for every file: each library with many files reads
# them once into a precompiled header that its files start from. lumi_precompile() names a
# target's headers (outside headers only: a project header in it would rebuild the whole target
# on every change of that header); the test programs share one (tests/CMakeLists.txt).
# LUMI_PCH=OFF builds without them (the result is the same program).
option(LUMI_PCH "Precompile the heavy outside headers of the larger targets" ON)

# A precompiled header is only valid for compiles with the same options: a file with options of
# its own (e.g. -O3) reads its headers itself (GCC does not check the optimisation level and
# can crash on a mismatch).
function(lumi_pch_skip_own_options target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    # (C files have no precompiled header: the shared one of the tests is C++ only.)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    foreach(property COMPILE_OPTIONS COMPILE_FLAGS)
      get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
      if(value)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# lumi_precompile(<target> <header>...): the C++ files of <target> start from these headers
# (written <QString>, <gst/gst.h>).
function(lumi_precompile target)
  if(NOT LUMI_PCH OR NOT TARGET ${target})
    return()
  endif()
  set(headers "")
  foreach(header IN LISTS ARGN)
    string(REGEX REPLACE ">$" "$<ANGLE-R>" header "${header}")
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
  lumi_pch_skip_own_options(${target})
endfunction()

# The headers of the targets whose files cost most, by what their files include. Applied once
# every folder has made its targets (a target left out of a partial build is passed over).
function(lumi_precompile_targets)
  set(qt_core <QObject> <QString> <QStringList> <QList> <QVector> <QMap> <QHash> <QSet>
    <QMutex> <QThread> <QTimer> <QDateTime> <QElapsedTimer> <QVariant> <QMetaType>
    <QLoggingCategory> <QFile> <QFileInfo> <QDir> <QByteArray>)
  set(qt_gui <QColor> <QImage> <QRect> <QRectF> <QSize> <QPoint> <QPointF>)
  set(std <memory> <functional> <atomic> <mutex> <condition_variable> <vector> <string> <map>
    <algorithm> <chrono> <thread>)
  # The engine's layers are compiled alike (one set of definitions and options; only their
  # include folders differ, which a precompiled header of outside headers does not mind): the
  # lowest makes the header, the others start from it.
  lumi_precompile(mediaforge_base <gst/gst.h> ${qt_core} ${qt_gui} ${std})
  if(LUMI_PCH AND TARGET mediaforge_base)
    foreach(layer mediaforge_devices mediaforge_sources mediaforge_outputs mediaforge_graph)
      if(TARGET ${layer})
        target_precompile_headers(${layer} REUSE_FROM mediaforge_base)
        lumi_pch_skip_own_options(${layer})
      endif()
    endforeach()
  endif()
  # The program's own libraries, each from its own header (their sets of Qt modules, and so of
  # definitions, differ).
  set(qt_widgets <QWidget> <QDialog> <QLabel> <QPushButton> <QEvent> <QResizeEvent>
    <QStyledItemDelegate> <QPainter> <QFontMetrics> <QApplication> <QButtonGroup> <QVBoxLayout>
    <QHBoxLayout> <QRadioButton> <QComboBox> <QPointer> <QUrl> <QCoreApplication>)
  set(qt_program <QStandardPaths> <QMutexLocker> <QCoreApplication> <QUrl> <QSettings>)
  foreach(target lumiscope_functionwidget lumiscope_uicontroller lumiscope_app_core)
    lumi_precompile(${target} <gst/gst.h> ${qt_core} ${qt_gui} ${qt_widgets} ${std})
  endforeach()
  foreach(target lumiscope_manager lumiscope_util)
    lumi_precompile(${target} <gst/gst.h> ${qt_core} ${qt_gui} ${qt_program} ${std})
  endforeach()
  lumi_precompile(lensctl_objects <QString> <QStringList> ${std})
  lumi_precompile(facesight <dlib/image_processing.h>
    <dlib/image_processing/frontal_face_detector.h> <opencv2/core.hpp> <opencv2/dnn.hpp>
    <opencv2/imgproc.hpp> <opencv2/video/background_segm.hpp> ${std})
endfunction()
cmake_language(DEFER CALL lumi_precompile_targets)
