# Capture devices: the audio service of this platform is PulseAudio (PipeWire serves the same
# client API).
include(deps/PulseAudio)
target_link_libraries(mediaforge PRIVATE PkgConfig::PULSE)
