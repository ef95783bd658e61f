#!/usr/bin/env bash
# The test command: installs, builds and runs every test. Exits non-zero on any failure.
# LUMI_JOBS sets the build's parallel jobs (default: the number of cores), LUMI_TEST_JOBS the
# shares of the machine the test programs take at once (default: two per core and four more: a
# program takes two, as many as two more programs than cores at once, since most spend much of
# their time waiting for real-time media; one that mostly waits takes one, a heavy renderer four:
# tests/CMakeLists.txt); arguments go to ctest
# (e.g. -R name, -L gl).
# LUMI_SKIP_BUILD=1 runs the tests of the build that is there.
set -euo pipefail
cd "$(dirname "$0")/.."
build_started=$(date +%s)
if [ -z "${LUMI_SKIP_BUILD:-}" ]; then bash scripts/build.sh; fi
ROOT=$(pwd)
BUILD_DIR=${LUMI_BUILD_DIR:-build}
cd "$BUILD_DIR"
started=$(date +%s)
echo "test.sh: set-up and build took $((started - build_started)) s"
status=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --output-on-failure --parallel "${LUMI_TEST_JOBS:-$((2 * $(nproc) + 4))}" "$@" 2>&1 | tee "$log" || status=$?
echo "test.sh: the tests took $(($(date +%s) - started)) s; the ten slowest programs (time, CPU time):"
# (sed, not head, takes the first ten: head ends early, and sort, still writing, would end on a
# broken pipe, which pipefail turns into the script's status.)
sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+.* ([0-9.]+) sec$/\2 \1/p' "$log" \
  | sort -rn | sed -n '1,10p' | while read -r seconds name; do
    # tests/support/run-with-stacks.sh leaves the program's user and system time ("1m2.5s 0m3.1s").
    cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
                         printf "%.1f", t }' "test-home/$name/cpu-times.txt" 2>/dev/null || true)
    printf '  %8.1f s  %8s s  %s\n' "$seconds" "${cpu:-?}" "$name"
  done
if ((status != 0)); then
  # Where a program that hung was waiting, last in the log.
  bash "$ROOT/scripts/print-stacks.sh" test-home "$started"
fi
exit "$status"
