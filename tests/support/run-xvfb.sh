#!/usr/bin/env bash
# Runs a GL test under a private X server with Mesa's software renderer.
export LIBGL_ALWAYS_SOFTWARE=1
export GST_GL_PLATFORM=glx
export GST_GL_WINDOW=x11
export QT_QPA_PLATFORM=xcb
# -noreset: without it the server resets whenever its last client leaves, and a client that
# connects during the reset is refused (tests open and close short X connections).
# LUMI_XVFB_SCREEN picks another screen (width x height x depth) for a test that needs one.
exec xvfb-run -a -s "-screen 0 ${LUMI_XVFB_SCREEN:-1920x1080x24} -nolisten tcp -noreset" "$@"
