#!/usr/bin/env bash
# The test command: installs, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
BUILD_DIR=${LUMI_BUILD_DIR:-build}
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "${LUMI_TEST_JOBS:-2}" "$@"
