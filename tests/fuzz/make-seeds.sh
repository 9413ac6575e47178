#!/usr/bin/env bash
# Cuts the committed seed inputs of the fuzz targets out of the fixture images (made by the
# real tools in BUILD/fixtures) and makes the two small whole volumes. Run by hand after a
# fixture changes; the seeds are committed, a few KiB each.
#   make-seeds.sh BUILD-DIR        (needs root for the NTFS volume: an ntfs-3g mount)
set -euo pipefail
build="$(realpath "$1")"; here="$(cd "$(dirname "$0")" && pwd)"
fixtures="$build/fixtures"; seeds="$here/seeds"
tmp="$(mktemp -d)"; trap 'mountpoint -q "$tmp/mnt" && umount "$tmp/mnt"; rm -rf "$tmp"' EXIT

python3 - "$fixtures" "$seeds" <<'PY'
import os, struct, sys
fixtures, seeds = sys.argv[1], sys.argv[2]
def put(target, name, data):
    os.makedirs(f"{seeds}/{target}", exist_ok=True)
    open(f"{seeds}/{target}/{name}", "wb").write(data)
def image(name):
    return open(f"{fixtures}/{name}.img", "rb").read()
for fat in ("fat12-floppy", "fat16-volume", "fat32-volume", "fat-folders"):
    b = image(fat)
    put("fat_boot_record", fat, b[:512])
    reserved, fats, root_entries, fat16 = struct.unpack_from("<H B H", b, 14)[0], b[16], struct.unpack_from("<H", b, 17)[0], struct.unpack_from("<H", b, 22)[0]
    fat_size = fat16 or struct.unpack_from("<I", b, 36)[0]
    put("fat_entries", fat, bytes(8) + b[reserved * 512:reserved * 512 + 1024])
    if root_entries:
        root = (reserved + fats * fat_size) * 512
        put("fat_dir_entries", fat, b[root:root + 2048])
for disk in ("disk-mbr-fat16", "disk-fat-partitions", "disk-mbr-fat-ntfs"):
    b = image(disk)
    put("partition_table", disk, b[:512])
for fat in ("fat12-floppy", "fat16-volume", "fat32-volume"):
    b = image(fat)
    reserved = struct.unpack_from("<H", b, 14)[0]
    put("sector_tests", f"{fat}-boot", bytes([0, 0x40, 0, 0, 0, 0, 8, 0]) + b[:512])
    put("sector_tests", f"{fat}-fat", bytes([0, 0x40, 0, 0, 3, 0, 8, 2]) + b[reserved * 512:reserved * 512 + 512])
for name, head in (("pdf", b"%PDF-1.2\n"), ("png", b"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"),
                   ("wav", b"RIFF\x24\0\0\0WAVEfmt "), ("rtf", b"{\\rtf1\\ansi "), ("zip", b"PK\x03\x04\x14\0"),
                   ("dxf", b"  0\r\nSECTION\r\n  2\r\nHEADER\r\n"),
                   ("mp3", bytes([0xFF, 0xFB, 0x90, 0x64]) + bytes(413) + bytes([0xFF, 0xFB, 0x90, 0x64]))):
    put("file_type", name, head + bytes(512 - len(head) % 512))
ntfs = image("ntfs-deleted-files")
put("ntfs_boot_sector", "ntfs-deleted-files", ntfs[:512])
cluster = struct.unpack_from("<H", ntfs, 11)[0] * ntfs[13]
mft = struct.unpack_from("<Q", ntfs, 0x30)[0] * cluster
for record in (0, 5, 16, 30):
    put("ntfs_record", f"record-{record}", bytes([1, 0]) + ntfs[mft + record * 1024:mft + (record + 1) * 1024])
PY

# Whole volumes: a 64 KiB FAT12 with a long name, a folder and a deleted file; a 2 MiB NTFS
# with a deleted file, cut after its MFT's first records.
mkdir -p "$seeds/fat_volume" "$seeds/ntfs_volume"
mkfs.fat -C "$tmp/fat.img" 64 >/dev/null
printf 'some text\n' > "$tmp/a.txt"
mmd -i "$tmp/fat.img" ::DIR
mcopy -i "$tmp/fat.img" "$tmp/a.txt" "::DIR/a rather long name.txt"
mcopy -i "$tmp/fat.img" "$tmp/a.txt" ::GONE.TXT
mdel -i "$tmp/fat.img" ::GONE.TXT
cp "$tmp/fat.img" "$seeds/fat_volume/fat12-small"
truncate -s 2M "$tmp/ntfs.img"
mkntfs -F -Q -q -c 512 -s 512 "$tmp/ntfs.img" >/dev/null 2>&1
mkdir "$tmp/mnt"
ntfs-3g -o no_def_opts,silent "$tmp/ntfs.img" "$tmp/mnt"
printf 'a deleted note\n' > "$tmp/mnt/note.txt"; head -c 3000 /dev/urandom > "$tmp/mnt/data.bin"; sync
rm "$tmp/mnt/note.txt" "$tmp/mnt/data.bin"; sync
umount "$tmp/mnt"
head -c $((16384 + 80 * 1024)) "$tmp/ntfs.img" > "$seeds/ntfs_volume/ntfs-small"

# A 1 MiB exFAT with 512-byte clusters and its FAT right after the boot regions, filled through
# exfat-fuse on a loop device: a folder, a long name, a file of three clusters, a deleted file;
# cut after its last sector that is not zero (about 30 KiB). Its boot region and root folder
# seed the decoders.
mkdir -p "$seeds/exfat_volume" "$seeds/exfat_entries"
truncate -s 1M "$tmp/exfat.img"
mkfs.exfat -b 4096 -c 512 -L SEED "$tmp/exfat.img" >/dev/null
loop="$(losetup -f --show "$tmp/exfat.img")"
mount.exfat-fuse "$loop" "$tmp/mnt" >/dev/null 2>&1
mkdir "$tmp/mnt/DIR"
printf 'some text\n' > "$tmp/mnt/DIR/a rather long name.txt"
printf 'gone gone gone\n' > "$tmp/mnt/gone.txt"
head -c 1500 /dev/zero | tr '\0' x > "$tmp/mnt/three-clusters.txt"; sync
rm "$tmp/mnt/gone.txt"; sync
umount "$tmp/mnt"; losetup -d "$loop"
python3 - "$tmp/exfat.img" "$seeds" <<'PY2'
import sys
b = open(sys.argv[1], "rb").read()
last = max(i for i in range(0, len(b), 512) if any(b[i:i + 512]))
open(f"{sys.argv[2]}/exfat_volume/exfat-small", "wb").write(b[:last + 512])
open(f"{sys.argv[2]}/exfat_entries/boot-region", "wb").write(b[:12 * 512])
heap, cluster = int.from_bytes(b[88:92], "little"), int.from_bytes(b[96:100], "little")
root = heap + cluster - 2  # clusters of one sector
open(f"{sys.argv[2]}/exfat_entries/root-folder", "wb").write(b[root * 512:(root + 1) * 512])
PY2
du -sh "$seeds"
