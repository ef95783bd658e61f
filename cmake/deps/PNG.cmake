# libpng 1.6 (Debian's libpng-dev) through pkg-config, as imported target PkgConfig::PNG.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng16)
