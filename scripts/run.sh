#!/usr/bin/env bash
# make run: opens the desktop program on the sample images; without a display the same
# work runs through tarvik-cli.
set -euo pipefail
build="${1:-build}"
cd "$(dirname "$0")/.."
bash scripts/make-samples.sh || true
samples=()
for f in samples/*.img; do [ -e "$f" ] && samples+=("$f"); done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/tarvik" "${samples[@]}"
fi
echo "No display: showing the sample volumes through tarvik-cli." >&2
[ ${#samples[@]} -gt 0 ] || { echo "No sample images yet." >&2; exit 0; }
"$build/tarvik-cli" probe "${samples[@]}" || true  # exit 1: a sample of no known file system
if [ -e samples/ntfs-sample.img ]; then
  echo "Deleted files on samples/ntfs-sample.img:" >&2
  "$build/tarvik-cli" ntfs-scan samples/ntfs-sample.img
  "$build/tarvik-cli" ntfs-recover samples/ntfs-sample.img --out "$build/recovered-samples" --overwrite all >/dev/null
  echo "Recovered into $build/recovered-samples" >&2
fi
if [ -e samples/fat-sample.img ]; then
  echo "Deleted files and folders on samples/fat-sample.img:" >&2
  "$build/tarvik-cli" ls samples/fat-sample.img --deleted -r
fi
