#!/usr/bin/env bash
# soak.sh [cycles]: the program's long soak. Starts the built program on a private X server with
# two test cameras and drives it for 300 cycles (by default) of layout switches, effect toggles,
# an unplug and replug of a camera and control requests, then a minute of rest; before that, a
# flood of control requests beside another client. Prints resident memory, threads and open
# files before the cycles, every 30 cycles and after the rest, and the device list's answer
# times during the flood. Strict bounds: after the last cycle within 10 % of the values after
# cycle 30, threads and files back to their values of before within the minute, the device
# list's 99th percentile within 100 ms. Exits with the test's status. Build first
# (scripts/build.sh or scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LUMI_BUILD_DIR:-build}
test_program=$build/tests/bin/app_program_load_test
if [[ ! -x $test_program ]]; then
  echo "soak.sh: $test_program is missing; build first" >&2
  exit 2
fi
LUMI_SOAK_CYCLES=${1:-300} LUMI_SOAK_TOLERANCE=10 LUMI_SOAK_REST_TOLERANCE=0 LUMI_PROBE_BOUND_MS=100 \
  GST_PLUGIN_PATH="$PWD/$build/bundle/lib/gstreamer-1.0" QT_QPA_PLATFORM=offscreen \
  tests/support/run-xvfb.sh "$test_program" 2>&1 |
  grep -a --line-buffered -v '^CameraControl Error' |
  grep -a --line-buffered -E 'resident|cycles in|device list|OK \]|FAILED|Failure|Expected|Actual|threads .* files|against|PASSED'
exit "${PIPESTATUS[0]}"
