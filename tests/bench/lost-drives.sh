#!/usr/bin/env bash
# Times the lost-drive search (tarvik-cli find-drives, every sector) over a whole 1 GiB disk
# image against a plain sequential read of the same image (dd to /dev/null) and TestDisk's
# partition search (testdisk /cmd IMAGE analyze,search), warm cache for all. The disk holds
# one FAT32 partition, 300 MiB of it filled with files of random bytes (every one of their
# sectors goes through the FAT, folder and boot-sector tests) and folders, whose MBR entry was
# then zeroed; each program must find it. Made once into BUILD/bench.
# Usage: tests/bench/lost-drives.sh [BUILD] (default build); RUNS=3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
image="$build/bench/lost-drive-1g.img"
mkdir -p "$build/bench"
if [ ! -e "$image" ] || [ "$image" -ot "$0" ]; then
  echo "bench: making $image" >&2
  export MTOOLS_SKIP_CHECK=1
  rm -f "$image.part"
  truncate -s 1G "$image.part"
  printf 'label: dos\nstart=2048, type=c\n' | sfdisk --quiet "$image.part"
  sectors=$(( (1024 * 1024 * 1024 / 512) - 2048 ))
  mkfs.fat -F 32 -n BENCHLOST --offset 2048 "$image.part" $((sectors / 2)) >/dev/null
  work="$(mktemp -d)"
  for d in 1 2 3; do
    mmd -i "$image.part@@1048576" "::DIR$d"
    for f in $(seq 1 25); do
      head -c 4M /dev/urandom > "$work/F$f.BIN"
    done
    mcopy -i "$image.part@@1048576" "$work"/F*.BIN "::DIR$d/"
  done
  rm -rf "$work"
  dd if=/dev/zero of="$image.part" bs=1 seek=446 count=16 conv=notrunc status=none
  mv "$image.part" "$image"
fi
command -v testdisk >/dev/null || echo "bench: testdisk is not installed; its row is left out" >&2

python3 - "$build/tarvik-cli" "$image" "${RUNS:-3}" <<'PY'
import os, shutil, statistics, subprocess, sys, time
cli, image, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
size = os.path.getsize(image)

def timed(args, check=None):
    times = []
    for i in range(runs + 1):
        t = time.perf_counter()
        out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        elapsed = time.perf_counter() - t
        if check and not check(out.stdout.decode(errors="replace")):
            sys.exit(f"bench: {' '.join(args)} did not find the lost partition")
        if i > 0: times.append(elapsed)  # the first run warms the cache
    return statistics.median(times), min(times)

rows = [("dd bs=1M to /dev/null", ["dd", f"if={image}", "of=/dev/null", "bs=1M"], None),
        ("tarvik-cli find-drives", [cli, "find-drives", image, "--json"],
         lambda out: '"start_sector":2048' in out and '"label":"BENCHLOST"' in out)]
if shutil.which("testdisk"):
    rows.append(("testdisk analyze,search", ["testdisk", "/cmd", image, "analyze,search"], lambda out: "BENCHLOST" in out))
print(f"image: {image} ({size / 2**30:.2f} GiB); medians of {runs} runs, warm cache")
print(f"{'program':26} {'median s':>9} {'best s':>8} {'MiB/s':>8} {'vs dd':>7}")
plain = None
for name, args, check in rows:
    median, best = timed(args, check)
    plain = plain or median
    print(f"{name:26} {median:9.3f} {best:8.3f} {size / 2**20 / median:8.0f} {plain / median:7.2f}")
print("vs dd: the plain read's time over the program's (1.00 = as fast as reading the image; 0.50 = half)")
PY
