# QuaZip for Qt 5 (Debian: libquazip1-qt5-dev): reads downloaded zip archives in the program
# itself, so that what an entry becomes on disk is ours to decide. Imported once, made global.
include_guard(GLOBAL)
find_package(QuaZip-Qt5 REQUIRED)
if(TARGET QuaZip::QuaZip)
  set_target_properties(QuaZip::QuaZip PROPERTIES IMPORTED_GLOBAL TRUE)
endif()
