# Qt 5 modules used by the engine, the programs and the tests.
include_guard(GLOBAL)
set(CMAKE_AUTOMOC_PATH_PREFIX OFF)
find_package(Qt5 5.15 REQUIRED COMPONENTS Core Gui Widgets Network Concurrent Test)
