#!/usr/bin/env bash
# Makes the sample volumes that `make run` opens, when they are missing:
#   samples/ntfs-sample.img  an NTFS volume with deleted files (tests/fixtures/ntfs-deleted-files.sh)
# Building it needs root and FUSE (an ntfs-3g mount); elsewhere the committed compressed
# copy samples/ntfs-sample.img.xz is unpacked instead.
#   --refresh-xz   build the image anew and replace the compressed copy
set -euo pipefail
cd "$(dirname "$0")/.."
image=samples/ntfs-sample.img
packed=samples/ntfs-sample.img.xz

if [ "${1:-}" = "--refresh-xz" ]; then
  rm -f "$image"
fi
[ -e "$image" ] && exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if bash tests/fixtures/ntfs-deleted-files.sh "$work/ntfs-sample.img" >"$work/log" 2>&1; then
  mv "$work/ntfs-sample.img" "$image"
  if [ "${1:-}" = "--refresh-xz" ]; then xz -9e -T1 -c "$image" > "$packed"; fi
  echo "samples: built $image" >&2
elif [ -e "$packed" ]; then
  xz -dc "$packed" > "$work/unpacked.img"
  mv "$work/unpacked.img" "$image"
  echo "samples: unpacked $image ($(tr '\n' ' ' < "$work/log"))" >&2
else
  echo "samples: cannot make $image: $(cat "$work/log")" >&2
  exit 1
fi
