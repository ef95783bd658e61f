#!/usr/bin/env bash
# The shared library exports its interface (the handle functions, LensCtl, MacLensctl,
# Lensctl, MacAppServiceOC) and none of its internal names.
set -euo pipefail
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '$2 ~ /[TDBR]/ {print $3}' | c++filt)
for wanted in createLensctlControl disposeLensctlControl updateLensctlTransferMode acquireLensCtl \
    'MacLensctl::setDevice(QString)' 'Lensctl::updateLensctlTransferMode()' 'MacAppServiceOC::getCPULoading()'; do
  grep -qxF "$wanted" <<<"$symbols" || { echo "missing export: $wanted"; exit 1; }
done
leaked=$(grep -E '^(lensctl::|on[A-Z]|Mac(Camera|Hid|Audio|HotKey|LensctlOC)|Kzq|VIRAveera|VODazore|input_buffer|report_buffer|macLensctlOC|calbackObject)' <<<"$symbols" || true)
if [ -n "$leaked" ]; then
  echo "internal names exported:"; echo "$leaked"; exit 1
fi
echo "exports ok"
