#!/bin/sh
# Runs a program inside a private user and mount namespace with a small tmpfs of its own, so
# that a test can fill a disk without touching the machine's. The folder is in
# LUMI_TMPFS_DIR, its size LUMI_TMPFS_SIZE (default 2m).
# Exits 77 (the test is skipped) where the system allows no such namespace.
if [ -z "$LUMI_IN_TMPFS" ]; then
    if ! unshare -rm true 2>/dev/null; then
        echo "run-tmpfs: no private mount namespace here (unshare -rm failed)" >&2
        exit 77
    fi
    LUMI_IN_TMPFS=1 exec unshare -rm "$0" "$@"
fi
set -e
dir=$(mktemp -d /tmp/lumi-tmpfs-XXXXXX)
mount -t tmpfs -o "size=${LUMI_TMPFS_SIZE:-2m}" tmpfs "$dir"
export LUMI_TMPFS_DIR="$dir"
status=0
"$@" || status=$?
umount "$dir" 2>/dev/null || true
rmdir "$dir" 2>/dev/null || true
exit $status
