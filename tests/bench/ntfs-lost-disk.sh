#!/usr/bin/env bash
# Makes OUT.img: a 1 GiB disk whose MBR (sfdisk) names one partition of type 7 at sector 2048,
# formatted by mkntfs (4 KiB clusters) through a loop device and grown by grow_tree.py through
# ntfs-3g mounted on it: about 400 MiB of files of many sizes in 36 folders (each with more
# entries than one index record holds), files deleted and others written over their clusters,
# then a few files of every folder and one whole folder deleted. Beside it (OUT without ".part"
# and ".img"):
#   OUT.noentry.img    the partition entry zeroed
#   OUT.lost.img       the partition entry and the volume's boot sector zeroed (its backup in
#                      the volume's last sector left)
#   OUT.manifest.json  grow_tree.py's manifest;  OUT.originals/  the files deleted last
# Usage: tests/bench/ntfs-lost-disk.sh OUT.img (tests/bench/big-ntfs-lost.sh makes it once). As root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
base="${out%.part}"; base="${base%.img}"
. "$here/bench-grown-disk.sh"
grown_disk "$out" "$base" 7 "mkntfs -F -Q -q -c 4096 -p 2048 -L BIGNTFS" "ntfs-3g -o no_def_opts,silent"

cp --sparse=always "$out" "$base.noentry.img"
dd if=/dev/zero of="$base.noentry.img" bs=1 seek=446 count=16 conv=notrunc status=none
cp --sparse=always "$base.noentry.img" "$base.lost.img"
dd if=/dev/zero of="$base.lost.img" bs=512 seek=2048 count=1 conv=notrunc status=none
