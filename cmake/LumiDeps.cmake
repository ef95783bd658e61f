# The dependencies every part of the tree uses. Each outside library has one file in
# cmake/deps/ that a folder includes when it needs it (include(deps/<Name>)).
include_guard(GLOBAL)
include(deps/GStreamer)
include(deps/Qt)
