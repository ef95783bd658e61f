# GStreamer, GES and GLib through pkg-config, as imported targets PkgConfig::<NAME>.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET GLOBAL glib-2.0 gobject-2.0 gthread-2.0)
pkg_check_modules(GST REQUIRED IMPORTED_TARGET GLOBAL gstreamer-1.0>=1.22 gstreamer-base-1.0)
pkg_check_modules(GST_VIDEO REQUIRED IMPORTED_TARGET GLOBAL gstreamer-video-1.0 gstreamer-audio-1.0
  gstreamer-app-1.0 gstreamer-pbutils-1.0)
pkg_check_modules(GST_GL REQUIRED IMPORTED_TARGET GLOBAL gstreamer-gl-1.0)
pkg_check_modules(GST_CHECK REQUIRED IMPORTED_TARGET GLOBAL gstreamer-check-1.0)
pkg_check_modules(GES REQUIRED IMPORTED_TARGET GLOBAL gst-editing-services-1.0)
