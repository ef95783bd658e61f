# Qt 5 Linguist tools: lrelease compiles the .ts translation sources into .qm files.
# The file is read once (include_guard), so the tool's target is made visible to every folder.
include_guard(GLOBAL)
find_package(Qt5LinguistTools 5.15 REQUIRED)
set_target_properties(Qt5::lrelease PROPERTIES IMPORTED_GLOBAL TRUE)
