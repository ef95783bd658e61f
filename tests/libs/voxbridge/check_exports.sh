#!/usr/bin/env bash
# The shared library exports its interface and none of its internal names: its own classes
# (AudioDevice, ... in voxbridge::) and the audio layer (coreaudio::) stay hidden, since the
# media engine and libsonicfx have classes of the same names.
set -euo pipefail
lib=$1
symbols=$(nm -D --defined-only "$lib" | awk '$2 ~ /[TDBRVWi]/ {print $3}' | c++filt)
for wanted in createSonicfxControlSdk@@LIBVOXBRIDGE_4 queryInterface@@LIBVOXBRIDGE_4 \
    disposeSonicfxControlSdk@@LIBVOXBRIDGE_4 CreateAcousticEchoCancelling@@LIBVOXBRIDGE_4 \
    FrequencyStrengthAnalyze@@LIBVOXBRIDGE_4; do
  grep -qxF "$wanted" <<<"$symbols" || { echo "missing export: $wanted"; exit 1; }
done
leaked=$(grep -E '(voxbridge::|coreaudio::|vmic::|^Audio(Object|Unit|Component|OutputUnit)|^CFString|^std::|AudioDevice|^Q)' <<<"$symbols" || true)
if [ -n "$leaked" ]; then
  echo "internal names exported:"; echo "$leaked"; exit 1
fi
echo "exports ok"
