# Qt 5 modules used by the engine, the programs and the tests.
include_guard(GLOBAL)
set(CMAKE_AUTOMOC_PATH_PREFIX OFF)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Test)
# Qt's test module hands every program that links it the build folder's path as a definition
# (QT_TESTCASE_BUILDDIR, read only by QFINDTESTDATA and the QTEST_MAIN macros, which our tests do
# not use). It made every such compile differ by folder, so the compiler cache shared between a
# developer's checkout and CI's clone missed all of them.
get_target_property(lumi_qt_test_definitions Qt5::Test INTERFACE_COMPILE_DEFINITIONS)
if(lumi_qt_test_definitions)
  list(FILTER lumi_qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_BUILDDIR=")
  set_target_properties(Qt5::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${lumi_qt_test_definitions}")
endif()
