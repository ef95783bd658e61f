# jansson (Debian's libjansson-dev): JSON reading. Imported target PkgConfig::JANSSON.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(JANSSON REQUIRED IMPORTED_TARGET GLOBAL jansson)
