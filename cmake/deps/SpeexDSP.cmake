# speexdsp (Debian's libspeexdsp-dev): echo canceller, preprocessor and resampler.
# Imported target PkgConfig::SPEEXDSP.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET GLOBAL speexdsp)
