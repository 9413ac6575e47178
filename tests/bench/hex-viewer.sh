#!/usr/bin/env bash
# The hex page on a 1 GiB file (fat32-one-gib-file.sh, made once into BUILD/bench): the time
# to the first drawn window and the stream reads per move while scrolling
# (hex-viewer-scroll, offscreen), beside the peers' way to the same bytes: the first and the
# last 256 bytes of the file as hex through mtools (mtype into od), warm cache.
# Usage: tests/bench/hex-viewer.sh [BUILD] (default build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image fat32-one-gib-file "about half a minute"
cmake --build "$build" --target hex-viewer-scroll >/dev/null
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$config" TARVIK_CONFIG_DIR="$config" \
  "$build/hex-viewer-scroll" "$image" 2>&1 | grep -v -e 'OpenType support missing' -e 'propagateSizeHints'

echo
export MTOOLS_SKIP_CHECK=1
peer() {  # peer WHAT COMMAND: the command's time, once to warm the cache, then the best of 3
  local what="$1"; shift
  bash -c "$*" >/dev/null
  local best=""
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N); bash -c "$*" >/dev/null; end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  printf '%-44s %6d ms\n' "$what" "$best"
}
peer "mtools: first 256 bytes as hex (mtype | od)" "mtype -i '$image' ::HUGE.BIN | head -c 256 | od -A x -t x1z"
peer "mtools: last 256 bytes as hex (mtype | od)" "mtype -i '$image' ::HUGE.BIN | tail -c 256 | od -A x -t x1z"
