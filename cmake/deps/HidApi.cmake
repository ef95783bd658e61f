# hidapi with the hidraw back end (Debian's libhidapi-dev): HID reports to USB devices.
# Imported target PkgConfig::HIDAPI.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(HIDAPI REQUIRED IMPORTED_TARGET GLOBAL hidapi-hidraw)
