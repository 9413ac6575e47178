#!/usr/bin/env bash
# Makes OUT.img: a 1 GiB disk whose MBR (sfdisk) names one partition of type 7 at sector 2048,
# formatted by mkfs.exfat (4 KiB clusters, so that folders take several) through a loop device
# and grown by grow_tree.py through exfat-fuse mounted on it: about 400 MiB of files of many
# sizes in 36 folders, files deleted and others written over their clusters, then a few files
# of every folder and one whole folder deleted. Beside it (OUT without ".part" and ".img"):
#   OUT.noboot.img     the main boot region (the volume's sectors 0 to 11) zeroed: the backup
#                      region at sectors 12 to 23 is left
#   OUT.noentry.img    the partition entry zeroed
#   OUT.manifest.json  grow_tree.py's manifest;  OUT.originals/  the files deleted last
# Usage: tests/bench/exfat-disk.sh OUT.img (tests/bench/big-exfat.sh makes it once). As root.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
base="${out%.part}"; base="${base%.img}"
. "$here/bench-grown-disk.sh"
grown_disk "$out" "$base" 7 "mkfs.exfat -c 4K -L BIGEXFAT" "mount.exfat-fuse"

cp --sparse=always "$out" "$base.noentry.img"
dd if=/dev/zero of="$base.noentry.img" bs=1 seek=446 count=16 conv=notrunc status=none
cp --sparse=always "$out" "$base.noboot.img"
dd if=/dev/zero of="$base.noboot.img" bs=512 seek=2048 count=12 conv=notrunc status=none
