# libusb 1.0 (Debian's libusb-1.0-0-dev): USB descriptors read without claiming a device.
# Imported target PkgConfig::LIBUSB.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUSB REQUIRED IMPORTED_TARGET GLOBAL libusb-1.0)
