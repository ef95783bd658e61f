#!/usr/bin/env bash
# Fetches the person segmentation models that the background removal element runs: MediaPipe's
# selfie segmentation (Apache-2.0) from the npm registry, a pinned version whose tarball and
# model files are checked against their SHA-256 sums. The tarball is kept in a cache outside
# the checkout and the models are unpacked beside it; the build copies them into
# bundle/Resources/models. Idempotent: when the checked files are present it only verifies
# them. Nothing is downloaded when the program runs.
#   LUMI_CACHE_DIR   cache folder (default /var/cache/lumiscope)
set -euo pipefail

PACKAGE="@mediapipe/selfie_segmentation"
VERSION="0.1.1675465747"
TARBALL_SHA256="7767b33eaa68990ee06c28bbb89f39a13a47ebb07ff0f1fd4947d9e817bb9bf9"
declare -A MODEL_SHA256=(
  [selfie_segmentation_landscape.tflite]="4aafe6223bb8dac6fac8ca8ed56852870a33051ef3f6238822d282a109962894"
  [selfie_segmentation.tflite]="8d13b7fae74af625c641226813616a2117bd6bca19eb3b75574621fc08557f27"
)

CACHE="${LUMI_CACHE_DIR:-/var/cache/lumiscope}"
TARBALL="$CACHE/npm/mediapipe-selfie_segmentation-$VERSION.tgz"
MODELS="$CACHE/models"

sum_ok() { [ -f "$1" ] && [ "$(sha256sum "$1" | cut -d' ' -f1)" = "$2" ]; }

models_ok() {
  local name
  for name in "${!MODEL_SHA256[@]}"; do
    sum_ok "$MODELS/$name" "${MODEL_SHA256[$name]}" || return 1
  done
}

if models_ok; then
  echo "fetch-models: segmentation models present in $MODELS"
  exit 0
fi

mkdir -p "$CACHE/npm" "$MODELS"
if ! sum_ok "$TARBALL" "$TARBALL_SHA256"; then
  if ! command -v npm >/dev/null; then
    echo "fetch-models: npm is needed to fetch $PACKAGE@$VERSION" >&2
    exit 1
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent "$PACKAGE@$VERSION" >/dev/null)
  if ! sum_ok "$work/mediapipe-selfie_segmentation-$VERSION.tgz" "$TARBALL_SHA256"; then
    echo "fetch-models: $PACKAGE@$VERSION does not have the expected checksum" >&2
    exit 1
  fi
  mv "$work/mediapipe-selfie_segmentation-$VERSION.tgz" "$TARBALL"
fi

unpack=$(mktemp -d)
for name in "${!MODEL_SHA256[@]}"; do
  tar -xzf "$TARBALL" -C "$unpack" "package/$name"
  if ! sum_ok "$unpack/package/$name" "${MODEL_SHA256[$name]}"; then
    rm -rf "$unpack"
    echo "fetch-models: $name in the tarball does not have the expected checksum" >&2
    exit 1
  fi
  install -m 0644 "$unpack/package/$name" "$MODELS/$name"
done
rm -rf "$unpack"
echo "fetch-models: segmentation models unpacked into $MODELS"
