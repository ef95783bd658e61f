# Qt 5 Linguist tools: lrelease compiles the .ts translation sources into .qm files.
include_guard(GLOBAL)
find_package(Qt5LinguistTools 5.15 REQUIRED)
