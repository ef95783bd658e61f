# libudev (Debian's libudev-dev): device enumeration and hot-plug monitoring.
# Imported target PkgConfig::UDEV.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(UDEV REQUIRED IMPORTED_TARGET GLOBAL libudev)
