# libuvc (Debian's libuvc-dev): UVC requests through a device handle that a capture element
# opened. Imported target PkgConfig::LIBUVC.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBUVC REQUIRED IMPORTED_TARGET GLOBAL libuvc)
