#!/usr/bin/env bash
# The run command: installs, builds and starts Lumiscope. Where no camera is present the
# built-in test camera stands in; where no display is present (a server, a container) the
# program runs on a private X server (xvfb-run) with software OpenGL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${LUMI_BUILD_DIR:-build}
APP="$BUILD_DIR/bundle/bin/lumiscope"
if [ ! -x "$APP" ]; then
  echo "Lumiscope: $APP was not built." >&2
  exit 1
fi
if ! ls /dev/video* >/dev/null 2>&1 && [ -z "${LUMISCOPE_TEST_CAMERAS:-}" ] \
    && [ -z "${LUMISCOPE_TEST_CAMERAS_FILE:-}" ]; then
  echo "Lumiscope: no camera found, the test camera stands in." >&2
  # An ordinary webcam (not one of the maker's ids): it takes the capability file's family of
  # any other camera, and has a webcam's picture controls for the video property panel.
  export LUMISCOPE_TEST_CAMERAS="Lumiscope Test Camera:1234:5678:YUY2/1280x720@30,JPEG/1920x1080@30:controls"
fi
if [ -n "${DISPLAY:-}" ]; then
  # The engine draws into X11 windows: on a Wayland desktop the program runs through XWayland.
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
  exec "$APP" "$@"
fi
echo "Lumiscope: no display (\$DISPLAY is unset): running on a private X server (xvfb-run)." >&2
# Nobody can answer the first-use wizard on a private X server: the default preferences apply.
export LUMISCOPE_SKIP_FIRST_USE_WIZARD=${LUMISCOPE_SKIP_FIRST_USE_WIZARD:-1}
export LIBGL_ALWAYS_SOFTWARE=1 GST_GL_PLATFORM=glx GST_GL_WINDOW=x11 QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$APP" "$@"
