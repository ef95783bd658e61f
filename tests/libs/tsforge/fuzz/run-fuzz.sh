#!/usr/bin/env bash
# Builds the libtsforge fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time. Not part of ctest.
#
#   tests/libs/tsforge/fuzz/run-fuzz.sh [seconds per target] [target ...]
#
# Default: 300 seconds for each of h264 h265 mpeg_video mpeg_audio ac3 adts muxer streams. The
# streams target mixes pieces of real elementary streams (made here with gst-launch-1.0, in
# $TSFORGE_FUZZ_DIR/streams) with garbage from its input. The build
# and the corpora live in $TSFORGE_FUZZ_DIR (default /tmp/tsforge-fuzz); seeds are small
# elementary streams made with gst-launch-1.0 when it is available. Exit status 1 when any
# target crashed or a sanitizer reported; the reproducer is left in the target's folder.
set -euo pipefail

SECONDS_PER_TARGET=${1:-300}
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(h264 h265 mpeg_video mpeg_audio ac3 adts muxer streams)
fi
SRC=$(cd "$(dirname "$0")/../../../.." && pwd)
WORK=${TSFORGE_FUZZ_DIR:-/tmp/tsforge-fuzz}
BUILD=$WORK/build
mkdir -p "$WORK"

FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -G Ninja -DLUMI_ONLY=libs/tsforge \
  -DLUMI_TSFORGE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD" --target $(printf 'tsforge_fuzz_%s ' "${TARGETS[@]}") >/dev/null

# Seeds: a 4-byte prefix (the cutter's seed) and a short stream of each kind.
seed() { # target, pipeline producing {out}
  local dir=$WORK/corpus/$1 file=$WORK/seed-$1.raw
  mkdir -p "$dir"
  [ -n "$(ls -A "$dir" 2>/dev/null)" ] && return 0
  command -v gst-launch-1.0 >/dev/null || return 0
  if gst-launch-1.0 -q ${2//\{out\}/$file} >/dev/null 2>&1; then
    { printf '\x01\x02\x03\x04'; head -c 200000 "$file"; } >"$dir/seed"
  fi
}
V="videotestsrc num-buffers=20 pattern=ball ! video/x-raw,format=I420,width=160,height=128,framerate=30/1"
A="audiotestsrc num-buffers=40 ! audio/x-raw,rate=48000,channels=2"
seed h264 "$V ! x264enc bframes=2 key-int-max=10 ! video/x-h264,stream-format=byte-stream ! filesink location={out}"
seed h265 "$V ! x265enc speed-preset=ultrafast option-string=slices=2:bframes=2 ! filesink location={out}"
seed mpeg_video "$V ! mpeg2enc format=3 ! filesink location={out}"
seed mpeg_audio "$A ! lamemp3enc ! filesink location={out}"
seed ac3 "$A ! avenc_ac3 ! filesink location={out}"
seed adts "$A ! voaacenc ! audio/mpeg,stream-format=adts ! filesink location={out}"
mkdir -p "$WORK/corpus/muxer"
# Real streams for the streams target: a few seconds of each kind, with B frames and
# delimiters where the encoder has them.
STREAMS=$WORK/streams
mkdir -p "$STREAMS"
export TSFORGE_FUZZ_STREAMS=$STREAMS
real() { # name, pipeline producing {out}
  [ -s "$STREAMS/$1" ] && return 0
  command -v gst-launch-1.0 >/dev/null || return 0
  gst-launch-1.0 -q ${2//\{out\}/$STREAMS/$1} >/dev/null 2>&1 || rm -f "$STREAMS/$1"
}
V5="videotestsrc num-buffers=150 pattern=ball ! video/x-raw,format=I420,width=320,height=240,framerate=30/1"
A5="audiotestsrc num-buffers=240 ! audio/x-raw,rate=48000,channels=2"
real h264 "$V5 ! x264enc aud=true bframes=2 key-int-max=30 ! video/x-h264,stream-format=byte-stream ! filesink location={out}"
real h265 "$V5 ! x265enc speed-preset=ultrafast key-int-max=30 option-string=aud=1:bframes=2 ! filesink location={out}"
real mpeg_video "$V5 ! mpeg2enc format=3 ! filesink location={out}"
real mpeg_audio "$A5 ! lamemp3enc ! filesink location={out}"
real ac3 "$A5 ! avenc_ac3 ! filesink location={out}"
real adts "$A5 ! voaacenc ! audio/mpeg,stream-format=adts ! filesink location={out}"
mkdir -p "$WORK/corpus/streams"
[ -n "$(ls -A "$WORK/corpus/streams")" ] || head -c 4096 /dev/urandom >"$WORK/corpus/streams/seed"
[ -f "$WORK/corpus/h264/seed" ] && [ ! -f "$WORK/corpus/muxer/seed" ] && cp "$WORK/corpus/h264/seed" "$WORK/corpus/muxer/seed"

status=0
for t in "${TARGETS[@]}"; do
  dir=$WORK/corpus/$t
  mkdir -p "$dir" "$WORK/artifacts/$t"
  echo "fuzz: $t for ${SECONDS_PER_TARGET}s"
  if "$BUILD/fuzz/tsforge_fuzz_$t" -max_total_time="$SECONDS_PER_TARGET" -timeout=20 \
      -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$WORK/artifacts/$t/" \
      "$dir" >"$WORK/$t.log" 2>&1; then
    echo "fuzz: $t clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$WORK/$t.log" | awk '{print $2}') runs)"
  else
    echo "fuzz: $t FAILED, see $WORK/$t.log and $WORK/artifacts/$t/"
    status=1
  fi
done
exit $status
