# The engine's RTSP servers stand on gst-rtsp-server (libgstrtspserver-1.0-dev).
pkg_check_modules(GST_RTSP_SERVER REQUIRED IMPORTED_TARGET GLOBAL gstreamer-rtsp-server-1.0)
target_link_libraries(mediaforge PUBLIC PkgConfig::GST_RTSP_SERVER)
