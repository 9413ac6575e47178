#!/usr/bin/env bash
# Benchmark volume (not used by the tests) for the hex viewer: 1.1 GiB of FAT32 (4 KiB
# clusters) made by mkfs.fat, holding HUGE.BIN, a file of exactly 1 GiB written by mcopy
# after a row of 64 KiB files of which every other one was deleted, so its first 640 KiB lie
# in ten holes and the rest in one piece. Each MiB of HUGE.BIN is seeded random bytes that
# begin with the MiB's number (8 bytes, little-endian).
# Usage: fat32-one-gib-file.sh OUT.img   (needs mkfs.fat, mtools, python3)
. "$(dirname "$0")/../fixtures/common.sh"
need mkfs.fat mcopy mdel python3
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
export MTOOLS_SKIP_CHECK=1
rm -f "$out"; truncate -s 1100M "$out"
mkfs.fat -F 32 -s 8 -n HEXBENCH "$out" >/dev/null
python3 - "$stage" <<'PY'
import os, random, sys
stage = sys.argv[1]
rng = random.Random(16)
for n in range(20):
    with open(os.path.join(stage, f"S{n:02}.BIN"), "wb") as f: f.write(rng.randbytes(64 * 1024))
with open(os.path.join(stage, "HUGE.BIN"), "wb") as f:
    for mib in range(1024): f.write(mib.to_bytes(8, "little") + rng.randbytes((1 << 20) - 8))
PY
mcopy -i "$out" "$stage"/S*.BIN ::/
mdel -i "$out" $(for n in $(seq 0 2 19); do printf '::/S%02d.BIN ' "$n"; done)
mcopy -i "$out" "$stage/HUGE.BIN" ::/
