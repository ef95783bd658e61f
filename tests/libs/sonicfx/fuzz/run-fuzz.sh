#!/usr/bin/env bash
# Builds the effect-document fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for a bounded time, starting from the checked-in
# corpus. Not part of ctest (the corpus itself is: sonicfx_fuzz_corpus).
#
#   tests/libs/sonicfx/fuzz/run-fuzz.sh [seconds]
#
# Default 300 seconds. Build and working corpus live in $SONICFX_FUZZ_DIR (default
# /tmp/sonicfx-fuzz). Exit status 1 when the target crashed or a sanitizer reported; the
# reproducer is left in the artifacts folder: add it to fuzz/corpus once the fault is mended.
set -euo pipefail

SECONDS_TO_RUN=${1:-300}
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../../../.." && pwd)
WORK=${SONICFX_FUZZ_DIR:-/tmp/sonicfx-fuzz}
BUILD=$WORK/build
mkdir -p "$WORK/corpus" "$WORK/artifacts"

FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -G Ninja -DLUMI_ONLY="platform;libs/sonicfx" \
  -DLUMI_SONICFX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" -j4 --target sonicfx_fuzz_effect_document >/dev/null

echo "fuzz: effect_document for ${SECONDS_TO_RUN}s"
if "$BUILD/fuzz/sonicfx_fuzz_effect_document" -max_total_time="$SECONDS_TO_RUN" -timeout=20 \
    -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 -artifact_prefix="$WORK/artifacts/" \
    "$WORK/corpus" "$HERE/corpus" >"$WORK/effect_document.log" 2>&1; then
  echo "fuzz: effect_document clean"
else
  echo "fuzz: effect_document FAILED, see $WORK/effect_document.log and $WORK/artifacts/"
  exit 1
fi
