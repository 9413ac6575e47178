#!/usr/bin/env bash
# make bench: every benchmark script of this folder, one after the other.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for bench in "$here"/*.sh; do
  case "$(basename "$bench")" in run-all.sh|ntfs-fragmented-mft.sh) continue ;; esac
  echo "== $(basename "$bench")"
  bash "$bench" "${1:-build}"
done
