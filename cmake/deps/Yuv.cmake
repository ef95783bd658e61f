# libyuv (Debian's libyuv-dev; it ships no pkg-config file), as imported target Yuv::Yuv.
# Used as the peer of benchmarks only.
include_guard(GLOBAL)
find_path(YUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(YUV_LIBRARY yuv REQUIRED)
if(NOT TARGET Yuv::Yuv)
  add_library(Yuv::Yuv UNKNOWN IMPORTED GLOBAL)
  set_target_properties(Yuv::Yuv PROPERTIES IMPORTED_LOCATION ${YUV_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${YUV_INCLUDE_DIR})
endif()
