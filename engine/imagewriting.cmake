# Snapshot writing: 16-bit PNG files of 10-bit frames through libpng.
include(deps/PNG)
target_link_libraries(mediaforge PRIVATE PkgConfig::PNG)
