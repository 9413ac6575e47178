#!/usr/bin/env bash
# Benchmark volume (not used by the tests): 1 GiB of NTFS made by mkntfs and grown through
# ntfs-3g as a used disk grows, until its MFT holds about 25,000 records: nested folders up to
# five deep, a few folders of hundreds of entries, files of many sizes (small ones resident in
# their records, others of many clusters), then many files and a few whole folders deleted and
# new files written over the freed records. Random but the same on every run (fixed seed).
# Usage: ntfs-grown-volume.sh OUT.img   (needs root, /dev/fuse, mkntfs, ntfs-3g, python3)
. "$(dirname "$0")/../fixtures/common.sh"
. "$(dirname "$0")/ntfs-bench-volume.sh"
ntfs_bench_volume 1G -L "Grown"

python3 - "$mnt" <<'PY'
import os, random, shutil, sys
mnt = sys.argv[1]
rng = random.Random(33)
noise = rng.randbytes(4 << 20)

def size():
    p = rng.random()
    if p < 0.45: return rng.randint(0, 600)                # resident in the record
    if p < 0.80: return rng.randint(1 << 10, 16 << 10)
    if p < 0.99: return rng.randint(16 << 10, 128 << 10)
    return rng.randint(256 << 10, 2 << 20)

def write(path):
    n = size()
    start = rng.randrange(0, len(noise) - n + 1)
    with open(path, "wb") as f: f.write(noise[start:start + n])

# The folder tree: a few top folders, each branching down to five levels.
folders = []
def grow(parent, depth):
    for i in range(rng.randint(2, 5) if depth < 3 else rng.randint(0, 3)):
        path = os.path.join(parent, f"{['docs', 'photos', 'src', 'music', 'mail', 'backup'][rng.randrange(6)]}-{depth}-{i}")
        os.mkdir(path); folders.append(path)
        if depth < 5: grow(path, depth + 1)
grow(mnt, 1)
# Most folders hold a few files; one in ten holds hundreds.
weights = [rng.randint(200, 600) if rng.random() < 0.1 else rng.randint(1, 40) for _ in folders]
files = []
extensions = [".txt", ".jpg", ".doc", ".pdf", ".c", ".h", ".eml", ".mp3", ".bin", ""]
for k in range(24860):
    folder = rng.choices(folders, weights)[0]
    path = os.path.join(folder, f"file{k:05}{extensions[k % len(extensions)]}")
    write(path); files.append(path)
os.sync()
# Deleted: a third of the files, and a few whole folders with what they hold.
gone = set(rng.sample(range(len(files)), len(files) // 3))
for k in sorted(gone): os.remove(files[k])
removed = 0
for folder in rng.sample(folders, 6):
    if os.path.isdir(folder): shutil.rmtree(folder); removed += 1
os.sync()
# Rewritten: new files (and a few new folders) take some of the freed records.
alive = [f for f in folders if os.path.isdir(f)]
for k in range(2500):
    folder = rng.choice(alive)
    if k % 250 == 0:
        folder = os.path.join(folder, f"new-{k}"); os.mkdir(folder); alive.append(folder)
    write(os.path.join(folder, f"later{k:04}{extensions[k % len(extensions)]}"))
print(f"folders {len(folders)}, files {len(files)}, deleted {len(gone)} and {removed} folders, rewritten 2500")
PY
sync
umount "$mnt"
