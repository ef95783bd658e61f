# libpulse (Debian's libpulse-dev): the PulseAudio client API (PipeWire serves it too).
# Imported target PkgConfig::PULSE.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET GLOBAL libpulse)
