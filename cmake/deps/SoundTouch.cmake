# SoundTouch (Debian's libsoundtouch-dev, float samples): pitch shifting.
# Imported target PkgConfig::SOUNDTOUCH.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET GLOBAL soundtouch)
