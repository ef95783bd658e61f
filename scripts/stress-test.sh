#!/usr/bin/env bash
# stress-test.sh [runs] [ctest arguments]: runs the whole suite several times in a row (3 by
# default) beside a full CPU load (stress-ng with a worker per core), the way a busy CI machine
# runs it. Stops at the first failed run and exits with its status. The build is made first.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
shift || true
bash scripts/build.sh
workers=${LUMI_STRESS_WORKERS:-$(nproc)}
stress-ng --cpu "$workers" --timeout 0 --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null || true' EXIT
for ((run = 1; run <= runs; run++)); do
  echo "stress-test.sh: run $run of $runs beside stress-ng --cpu $workers"
  started=$(date +%s)
  LUMI_SKIP_BUILD=1 bash scripts/test.sh "$@"
  echo "stress-test.sh: run $run passed in $(($(date +%s) - started)) s"
done
