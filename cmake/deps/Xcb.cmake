# xcb with the key-symbol helper, XKB and XTEST extensions (Debian's libxcb1-dev,
# libxcb-keysyms1-dev, libxcb-xkb-dev, libxcb-xtest0-dev).
# Imported targets PkgConfig::XCB (xcb, xcb-keysyms, xcb-xkb) and PkgConfig::XCB_XTEST.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET GLOBAL xcb xcb-keysyms xcb-xkb)
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET GLOBAL xcb-xtest)
