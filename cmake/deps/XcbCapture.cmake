# xcb with the shared-memory, RandR, DAMAGE and XFixes extensions (Debian's libxcb-shm0-dev,
# libxcb-randr0-dev, libxcb-damage0-dev, libxcb-xfixes0-dev),
# for the screen capture kit. Imported target PkgConfig::XCB_CAPTURE.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB_CAPTURE REQUIRED IMPORTED_TARGET GLOBAL xcb xcb-shm xcb-randr xcb-damage xcb-xfixes)
