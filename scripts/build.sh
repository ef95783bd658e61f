#!/usr/bin/env bash
# Installs what is missing, then configures and builds the whole tree (build/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh
BUILD_DIR=${LUMI_BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
# This build's use of the compiler cache, kept apart from the cache's running totals.
if command -v ccache >/dev/null; then
  export CCACHE_STATSLOG="$PWD/$BUILD_DIR/ccache-stats.log"
  rm -f "$CCACHE_STATSLOG"
fi
cmake --build "$BUILD_DIR" --parallel "${LUMI_JOBS:-$(nproc)}"
if [ -s "${CCACHE_STATSLOG:-}" ]; then
  echo "build.sh: the compiler cache in this build:"
  ccache --show-log-stats | sed -n '/Cacheable calls/,/Misses/p'
  ccache --show-stats | grep -E "Cache size" || true
fi
