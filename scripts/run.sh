#!/usr/bin/env bash
# The run command: installs, builds and starts Lumiscope. Where no camera is present the
# built-in test camera stands in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${LUMI_BUILD_DIR:-build}
APP="$BUILD_DIR/bundle/bin/lumiscope"
if [ ! -x "$APP" ]; then
  echo "Lumiscope: the program is not built yet; the engine and its libraries were built in $BUILD_DIR/bundle." >&2
  exit 1
fi
if ! ls /dev/video* >/dev/null 2>&1 && [ -z "${LUMISCOPE_TEST_CAMERAS:-}" ]; then
  export LUMISCOPE_TEST_CAMERAS="Lumiscope Test Camera:1234:5678:YUY2/1280x720@30,JPEG/1920x1080@30"
fi
exec "$APP" "$@"
