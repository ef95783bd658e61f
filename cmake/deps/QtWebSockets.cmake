# Qt 5 WebSockets (libqt5websockets5-dev): the program's local control server and its tests.
# Imported once and made global, so that every folder linking the server sees the target.
include_guard(GLOBAL)
find_package(Qt5 5.15 REQUIRED COMPONENTS WebSockets)
set_target_properties(Qt5::WebSockets PROPERTIES IMPORTED_GLOBAL TRUE)
