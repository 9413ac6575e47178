#!/usr/bin/env bash
# Benchmark volume (not used by the tests): 1 GiB of FAT32 (4 KiB clusters) made by mkfs.fat
# and filled by mtools, as a well-used stick looks:
#   BIG.BIN          200 MiB in one piece, written first: the contiguous read
#   DOCS/D00..D39    about 8,000 files of 1 KiB to 96 KiB in 40 folders; every third file
#                    of each folder is deleted at the end, so it stays readable as deleted
#                    data (consecutive clusters)
#   HOLES/           2,000 files of 64 KiB, every other one deleted before FRAG.BIN is written
#   FRAG.BIN         60 MiB written into those 64 KiB holes: about 1,000 fragments
# Contents are seeded random bytes, so every run makes the same image.
# Usage: fat32-many-files.sh OUT.img   (needs mkfs.fat, mtools, python3)
. "$(dirname "$0")/../fixtures/common.sh"
need mkfs.fat mcopy mdel mmd python3

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
export MTOOLS_SKIP_CHECK=1

rm -f "$out"; truncate -s 1G "$out"
mkfs.fat -F 32 -s 8 -n MANYFILES "$out" >/dev/null

python3 - "$stage" <<'PY'
import os, random, sys
stage = sys.argv[1]
rng = random.Random(12)
def blob(size): return rng.randbytes(size)
with open(os.path.join(stage, "BIG.BIN"), "wb") as f:
    for _ in range(200): f.write(blob(1 << 20))
docs = os.path.join(stage, "DOCS"); os.mkdir(docs)
for d in range(40):
    folder = os.path.join(docs, f"D{d:02}"); os.mkdir(folder)
    for n in range(200):
        with open(os.path.join(folder, f"F{n:03}.DAT"), "wb") as f: f.write(blob(rng.randint(1, 96) * 1024 - rng.randint(0, 511)))
holes = os.path.join(stage, "HOLES"); os.mkdir(holes)
for n in range(2000):
    with open(os.path.join(holes, f"H{n:04}.DAT"), "wb") as f: f.write(blob(64 * 1024))
with open(os.path.join(stage, "FRAG.BIN"), "wb") as f: f.write(blob(60 << 20))
PY

mcopy -i "$out" "$stage/BIG.BIN" ::/
mcopy -i "$out" -s "$stage/DOCS" "$stage/HOLES" ::/
mdel -i "$out" $(for n in $(seq 0 2 1999); do printf '::/HOLES/H%04d.DAT ' "$n"; done)
mcopy -i "$out" "$stage/FRAG.BIN" ::/
for d in $(seq 0 39); do
  mdel -i "$out" $(for n in $(seq 0 3 199); do printf '::/DOCS/D%02d/F%03d.DAT ' "$d" "$n"; done)
done
