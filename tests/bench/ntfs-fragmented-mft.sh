#!/usr/bin/env bash
# Benchmark volume (not used by the tests): 512 MiB of NTFS whose MFT holds about 48,000
# records in several hundred extents, more than record 0 can map (the later ones are named
# by its attribute list), and about 5,000 deleted files. The volume is filled with 64 KiB
# files and every other one emptied, so the MFT, growing as the small files are made, has
# to take those scattered holes, as on a long-used volume.
# Usage: ntfs-fragmented-mft.sh OUT.img   (needs root, /dev/fuse, mkntfs, ntfs-3g, python3)
. "$(dirname "$0")/../fixtures/common.sh"
. "$(dirname "$0")/ntfs-bench-volume.sh"
ntfs_bench_volume 512M -c 4096 -L "Fragmented MFT"

python3 - "$mnt" <<'PY'
import os, sys
mnt = sys.argv[1]
block = b"\0" * 65536
fill = os.path.join(mnt, "fill"); os.mkdir(fill)
n = 0
while True:
    try:
        with open(os.path.join(fill, f"{n:05}"), "wb") as f: f.write(block)
    except OSError:
        break
    n += 1
os.sync()
for i in range(0, n, 2):
    os.truncate(os.path.join(fill, f"{i:05}"), 0)
os.sync()
files = 40000
for d in range(files // 1000):
    folder = os.path.join(mnt, f"dir{d:02}"); os.mkdir(folder)
    for i in range(1000):
        with open(os.path.join(folder, f"file-{d:02}-{i:04}.txt"), "wb") as f:
            f.write(f"small file {d} {i}\n".encode())
os.sync()
for d in range(files // 1000):
    for i in range(0, 1000, 8):
        os.remove(os.path.join(mnt, f"dir{d:02}", f"file-{d:02}-{i:04}.txt"))
print(f"fillers {n}, files {files}, deleted {files // 8}")
PY
sync
umount "$mnt"
