#!/usr/bin/env bash
# Makes the sample images that `make run` opens, when they are missing:
#   samples/ntfs-sample.img  an NTFS volume with deleted files (tests/fixtures/ntfs-deleted-files.sh)
#   samples/fat-sample.img   a disk with FAT16 and FAT32 volumes holding live and deleted
#                            files and folders (tests/fixtures/fat-sample.sh)
# Each is unpacked from its committed compressed copy (samples/NAME.img.xz). The scripts
# make them anew (the NTFS one needs root and FUSE for its ntfs-3g mount):
#   --refresh-xz   build the images anew with the real tools and replace the compressed copies
set -euo pipefail
cd "$(dirname "$0")/.."
refresh=false
[ "${1:-}" = "--refresh-xz" ] && refresh=true

make_sample() {  # make_sample NAME FIXTURE-SCRIPT
  local image="samples/$1.img" packed="samples/$1.img.xz" work
  $refresh && rm -f "$image"
  [ -e "$image" ] && return 0
  work="$(mktemp -d)"
  if ! $refresh && [ -e "$packed" ]; then
    xz -dc "$packed" > "$work/$1.img" && mv "$work/$1.img" "$image"
  elif bash "$2" "$work/$1.img" >"$work/log" 2>&1; then
    mv "$work/$1.img" "$image"
    $refresh && xz -9e -T1 -c "$image" > "$packed"
    echo "samples: built $image" >&2
  else
    echo "samples: cannot make $image: $(cat "$work/log")" >&2
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
}

status=0
make_sample ntfs-sample tests/fixtures/ntfs-deleted-files.sh || status=1
make_sample fat-sample tests/fixtures/fat-sample.sh || status=1
exit $status
