#!/usr/bin/env bash
# The test command: installs, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ROOT=$(pwd)
BUILD_DIR=${LUMI_BUILD_DIR:-build}
cd "$BUILD_DIR"
started=$(date +%s)
status=0
ctest --output-on-failure --parallel "${LUMI_TEST_JOBS:-2}" "$@" || status=$?
if ((status != 0)); then
  # Where a program that hung was waiting, last in the log.
  bash "$ROOT/scripts/print-stacks.sh" test-home "$started"
fi
exit "$status"
