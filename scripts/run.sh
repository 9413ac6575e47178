#!/usr/bin/env bash
# make run: opens the desktop program on the sample images; without a display the same
# work runs through tarvik-cli.
set -euo pipefail
build="${1:-build}"
cd "$(dirname "$0")/.."
samples=()
for f in samples/*.img; do [ -e "$f" ] && samples+=("$f"); done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/tarvik" "${samples[@]}"
fi
echo "No display: showing the sample volumes through tarvik-cli." >&2
[ ${#samples[@]} -gt 0 ] && exec "$build/tarvik-cli" probe "${samples[@]}"
echo "No sample images yet." >&2
