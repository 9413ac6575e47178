#!/usr/bin/env bash
# Cost curves: how time and peak memory grow with the size of what is read, warm cache.
#   FAT32 volumes of 64 MiB, 256 MiB, 1 GiB and 4 GiB (sparse; a quarter of each filled with
#   4 MiB files of random bytes, every other one then deleted): the lost-data search (lost),
#   the lost-drive search (find-drives) and saving the whole Root tree (save --all);
#   crafted MFTs of 25,000, 100,000 and 400,000 records (one in ten a deleted file, one in
#   twenty a folder): ntfs-scan, text and JSON;
#   FAT32 folders of 8,192, 16,384, 32,768 and 65,536 entries listed through the browser's
#   folder model (ls).
# Time must grow no faster than the bytes read, and peak memory stay flat but for the bit maps
# of the clusters (one bit per cluster). Each run is timed with GNU time; the median of RUNS
# runs after one that warms the cache (the 4 GiB runs: BIG_RUNS). The images are made into
# BUILD/bench/curve and deleted at the end (KEEP=1 keeps them).
# Usage: tests/bench/cost-curve.sh [BUILD] (default build); RUNS=3 BIG_RUNS=1 SIZES="64 256 1024 4096" KEEP=0.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
cli="$build/tarvik-cli"
dir="$build/bench/curve"
export MTOOLS_SKIP_CHECK=1
mkdir -p "$dir"

# A FAT32 volume of $1 MiB, a quarter of it filled with 4 MiB files, every other one deleted.
make_fat() {
  local mib="$1" image="$dir/fat-$1.img"
  [ -e "$image" ] && return
  rm -f "$image.part"
  truncate -s "${mib}M" "$image.part"
  mkfs.fat -F 32 -n CURVE "$image.part" >/dev/null
  head -c 4M /dev/urandom > "$dir/piece"
  local files=$((mib / 16)) names=()
  mkdir -p "$dir/pieces"
  for i in $(seq 1 "$files"); do ln -sf "$dir/piece" "$dir/pieces/F$i.BIN"; names+=("$dir/pieces/F$i.BIN"); done
  mmd -i "$image.part" ::DATA
  mcopy -i "$image.part" "${names[@]}" ::DATA/
  for i in $(seq 2 2 "$files"); do mdel -i "$image.part" "::DATA/F$i.BIN"; done
  rm -rf "$dir/pieces" "$dir/piece"
  mv "$image.part" "$image"
}

# A FAT32 volume whose root folder holds $1 entries of empty files, written in place:
# mtools would take hours to add them one by one.
make_wide() {
  local image="$dir/wide-$1.img"
  [ -e "$image" ] && return
  truncate -s 256M "$image.part"
  mkfs.fat -F 32 -n WIDE "$image.part" >/dev/null
  python3 - "$image.part" "$1" <<'PY'
import struct, sys
path, entries = sys.argv[1], int(sys.argv[2])
with open(path, "r+b") as f:
    boot = f.read(512)
    bps, spc = struct.unpack_from("<HB", boot, 11)
    reserved, fats = struct.unpack_from("<HB", boot, 14)
    fat_size, = struct.unpack_from("<I", boot, 36)
    root, = struct.unpack_from("<I", boot, 44)
    data = reserved + fats * fat_size
    cluster = bps * spc
    clusters = entries * 32 // cluster
    # The root's chain: clusters root, root + 1, ... in every FAT copy.
    chain = bytearray()
    for c in range(root, root + clusters):
        chain += struct.pack("<I", c + 1 if c + 1 < root + clusters else 0x0FFFFFFF)
    for k in range(fats):
        f.seek((reserved + k * fat_size) * bps + root * 4)
        f.write(chain)
    stamp = struct.pack("<HH", (12 << 11) | (30 << 5), ((2020 - 1980) << 9) | (6 << 5) | 15)
    out = bytearray()
    for i in range(entries):
        e = bytearray(32)
        e[0:11] = b"F%07d" % i + b"TXT"
        e[11] = 0x20
        e[14:18] = stamp
        e[16:18] = stamp[2:]
        e[18:20] = stamp[2:]
        e[22:26] = stamp
        out += e
    f.seek((data + (root - 2) * spc) * bps)
    f.write(out)
PY
  mv "$image.part" "$image"
}

# A volume whose MFT holds $1 records in one extent: record 0 describes it; from record 16 on,
# one in ten a deleted file with resident data, one in twenty a folder, the rest live files.
make_mft() {
  local records="$1" image="$dir/mft-$1.img"
  [ -e "$image" ] && return
  python3 - "$image.part" "$records" <<'PY'
import struct, sys
path, records = sys.argv[1], int(sys.argv[2])
CLUSTER, RECORD, MFT_LCN = 4096, 1024, 4
mft_clusters = (records * RECORD + CLUSTER - 1) // CLUSTER
total_clusters = MFT_LCN + mft_clusters + 16

def attribute(kind, value, offset=0x18):
    length = (offset + len(value) + 7) // 8 * 8
    a = bytearray(length)
    struct.pack_into("<IIBBHHHIH", a, 0, kind, length, 0, 0, 0, 0, 0, len(value), offset)
    a[offset:offset + len(value)] = value
    return bytes(a)

def name_attr(name, parent):
    n = name.encode("utf-16-le")
    v = bytearray(0x42 + len(n))
    struct.pack_into("<Q", v, 0, parent)
    struct.pack_into("<QQQQ", v, 8, *([0x01D0000000000000] * 4))
    v[0x40], v[0x41] = len(name), 1
    v[0x42:] = n
    return attribute(0x30, bytes(v))

STD = attribute(0x10, struct.pack("<QQQQ", 0x01D0000000000000, 0x01D0000100000000, 0x01D0000100000000, 0x01D0000100000000) + bytes(16))

def record(attributes, flags, sequence=1):
    r = bytearray(RECORD)
    body = b"".join(attributes) + struct.pack("<I", 0xFFFFFFFF)
    struct.pack_into("<4sHHQHHHHII", r, 0, b"FILE", 0x30, RECORD // 512 + 1, 0, sequence, 1, 0x38, flags,
                     0x38 + len(body) + 4, RECORD)
    r[0x38:0x38 + len(body)] = body
    usn = 1
    struct.pack_into("<H", r, 0x30, usn)
    for s in range(RECORD // 512):
        end = (s + 1) * 512 - 2
        r[0x32 + 2 * s:0x34 + 2 * s] = r[end:end + 2]
        struct.pack_into("<H", r, end, usn)
    return bytes(r)

root = 5 | (5 << 48)
runs = bytes([0x44]) + struct.pack("<I", mft_clusters) + struct.pack("<I", MFT_LCN) + b"\0"
data = bytearray(0x40 + len(runs))
struct.pack_into("<IIBBHHH", data, 0, 0x80, (len(data) + 7) // 8 * 8, 1, 0, 0x40, 0, 0)
struct.pack_into("<QQHH", data, 0x10, 0, mft_clusters - 1, 0x40, 0)
struct.pack_into("<QQQ", data, 0x28, mft_clusters * CLUSTER, records * RECORD, records * RECORD)
data[0x40:] = runs
data = bytes(data) + bytes((8 - len(data) % 8) % 8)
deleted = record([STD, name_attr("deleted file.txt", root), attribute(0x80, b"some bytes of a deleted file")], 0)
live = record([STD, name_attr("live file.txt", root), attribute(0x80, b"live")], 1)
folder = record([STD, name_attr("folder", root)], 3)

with open(path, "wb") as f:
    boot = bytearray(512)
    boot[0:3] = b"\xEB\x52\x90"  # a volume boot sector's jump: without one, the sector reads as a partition table
    boot[3:11] = b"NTFS    "
    struct.pack_into("<HB", boot, 0x0B, 512, CLUSTER // 512)
    struct.pack_into("<Q", boot, 0x28, total_clusters * CLUSTER // 512)
    struct.pack_into("<Q", boot, 0x30, MFT_LCN)
    struct.pack_into("<I", boot, 0x40, 256 - 10)  # 2^10-byte records
    struct.pack_into("<Q", boot, 0x48, 0x0123456789ABCDEF)
    boot[510:512] = b"\x55\xaa"
    f.write(boot)
    f.seek(MFT_LCN * CLUSTER)
    f.write(record([STD, name_attr("$MFT", root), data], 1) + bytes(RECORD * 15))
    chunk = bytearray()
    for i in range(16, records):
        chunk += deleted if i % 10 == 0 else folder if i % 20 == 5 else live
        if len(chunk) >= 1 << 22:
            f.write(chunk)
            chunk = bytearray()
    f.write(chunk)
    f.truncate(total_clusters * CLUSTER)
PY
  mv "$image.part" "$image"
}

# The images are made one at a time, as the runs below need them: BUILD --make-KIND ARG.
case "${2:-}" in
  --make-fat) make_fat "$3"; exit ;;
  --make-mft) make_mft "$3"; exit ;;
  --make-wide) make_wide "$3"; exit ;;
esac
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$dir"' EXIT

python3 - "$cli" "$dir" "${RUNS:-3}" "${BIG_RUNS:-1}" "${SIZES:-64 256 1024 4096}" "$0" "$build" <<'PY'
import os, shutil, statistics, subprocess, sys, time
cli, dir, runs, big_runs, sizes, script, build = sys.argv[1:8]
runs, big_runs, sizes = int(runs), int(big_runs), sizes.split()

def make(*what):
    subprocess.run(["bash", script, build] + list(what), check=True)

# The wall time from here (GNU time's own is in hundredths); the peak from GNU time.
def timed(args, n, before=None):
    times, peaks = [], []
    for i in range(n + 1):
        if before: before()
        start = time.perf_counter()
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + args, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - start
        if out.returncode not in (0, 1):
            sys.exit(f"bench: {' '.join(args)} failed ({out.returncode}): {out.stderr[-400:]}")
        if i > 0: times.append(wall); peaks.append(int(out.stderr.strip().splitlines()[-1]))
    return statistics.median(times), max(peaks)

def tree_bytes(top):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, files in os.walk(top) for f in files)

print(f"medians of {runs} runs after a warming one (4 GiB: {big_runs}); GB/s = bytes of the volume, MFT, folder or saved files / time")
print(f"{'what':44} {'bytes':>12} {'median s':>9} {'GB/s':>7} {'peak RSS MiB':>13}")
def row(what, size, args, n, before=None, measure=None):
    t, kib = timed(args, n, before)
    if measure: size = measure()
    print(f"{what:44} {size:12d} {t:9.3f} {size / t / 1e9 if t else 0:7.3f} {kib / 1024:13.1f}", flush=True)

for mib in sizes:
    image = f"{dir}/fat-{mib}.img"
    make("--make-fat", mib)
    size = os.path.getsize(image)
    n = big_runs if int(mib) >= 4096 else runs
    out = f"{dir}/saved"
    clear = lambda: (shutil.rmtree(out, ignore_errors=True), os.makedirs(out))
    row(f"FAT32 {mib} MiB: lost", size, [cli, "lost", image], n)
    row(f"FAT32 {mib} MiB: find-drives", size, [cli, "find-drives", image], n)
    row(f"FAT32 {mib} MiB: save --all (bytes saved)", size, [cli, "save", image, "--all", "--out", out], n, clear,
        lambda: tree_bytes(out))
    shutil.rmtree(out, ignore_errors=True)
    if os.environ.get("KEEP") != "1": os.remove(image)

for records in (25000, 100000, 400000):
    image = f"{dir}/mft-{records}.img"
    make("--make-mft", str(records))
    size = records * 1024
    row(f"MFT {records} records: ntfs-scan", size, [cli, "ntfs-scan", image], runs)
    row(f"MFT {records} records: ntfs-scan --json", size, [cli, "ntfs-scan", image, "--json"], runs)
    if os.environ.get("KEEP") != "1": os.remove(image)

for entries in (8192, 16384, 32768, 65536):
    make("--make-wide", str(entries))
    row(f"FAT32 folder of {entries:,} entries: ls", entries * 32, [cli, "ls", f"{dir}/wide-{entries}.img"], runs)
    if os.environ.get("KEEP") != "1": os.remove(f"{dir}/wide-{entries}.img")
PY
