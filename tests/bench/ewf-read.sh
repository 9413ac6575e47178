#!/usr/bin/env bash
# Reading speed of an EWF image: tarvik's source (libewf underneath) reading the whole
# image against ewfexport of the same image to a pipe, and both against reading the raw
# image it was made of. The image (256 MiB: a FAT32 volume half filled with incompressible
# files, half with text; ewfacquire deflate:fast in 64 MiB segments) is made once into
# BUILD/bench. Also a file of it saved by tarvik-cli cat, from the E01 and from the raw.
# Usage: tests/bench/ewf-read.sh [BUILD] (default build); RUNS=3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
work="$build/bench"
raw="$work/ewf-bench.img"
mkdir -p "$work"
if [ ! -e "$work/ewf-bench.E01" ] || [ "$work/ewf-bench.E01" -ot "$here/ewf-read.sh" ]; then
  echo "bench: making $raw and its EWF image" >&2
  rm -f "$raw" "$work"/ewf-bench.E*
  mkfs.fat -C -F 32 -n EWFBENCH "$raw" $((256 * 1024)) >/dev/null
  head -c $((100 * 1024 * 1024)) /dev/urandom > "$work/random.bin"
  { yes 'the quick brown fox jumps over the lazy dog, 0123456789' || true; } | head -c $((100 * 1024 * 1024)) > "$work/text.txt"
  mcopy -i "$raw" "$work/random.bin" ::RANDOM.BIN
  mcopy -i "$raw" "$work/text.txt" ::TEXT.TXT
  rm -f "$work/random.bin" "$work/text.txt"
  ewfacquire -u -q -t "$work/ewf-bench" -f encase6 -c deflate:fast -S 64MiB -C c -D d -E 1 -e e -N n "$raw" >/dev/null
fi
cmake --build "$build" --target image_read_bench >/dev/null

TARVIK_BENCH_EWF="$work/ewf-bench.E01" TARVIK_BENCH_RAW="$raw" "$build/tests/bench/image_read_bench" \
  --benchmark_format=json --benchmark_out="$work/image_read.json" --benchmark_out_format=json >/dev/null

python3 - "$build/tarvik-cli" "$raw" "$work/ewf-bench.E01" "${RUNS:-3}" "$work/image_read.json" <<'PY'
import json, os, statistics, subprocess, sys, time
cli, raw, e01, runs, results = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
size = os.path.getsize(raw)

def timed(args):
    subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)  # warm
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        times.append(time.perf_counter() - t)
    return statistics.median(times)

bench = {b["name"].split("/")[0]: b["real_time"] / 1000 for b in json.load(open(results))["benchmarks"]}
rows = [
    ("whole image, 256 MiB", "tarvik source on the E01", bench["BM_EwfImageRead"]),
    ("whole image, 256 MiB", "ewfexport -t - of the E01", timed(["ewfexport", "-u", "-q", "-t", "-", e01])),
    ("whole image, 256 MiB", "tarvik source on the raw", bench["BM_RawImageRead"]),
    ("whole image, 256 MiB", "cat of the raw", timed(["cat", raw])),
    ("cat RANDOM.BIN, 100 MiB", "tarvik-cli cat, E01", timed([cli, "cat", e01, "RANDOM.BIN"])),
    ("cat RANDOM.BIN, 100 MiB", "tarvik-cli cat, raw", timed([cli, "cat", raw, "RANDOM.BIN"])),
    ("cat TEXT.TXT, 100 MiB", "tarvik-cli cat, E01", timed([cli, "cat", e01, "TEXT.TXT"])),
    ("cat TEXT.TXT, 100 MiB", "tarvik-cli cat, raw", timed([cli, "cat", raw, "TEXT.TXT"])),
]
print(f"EWF image {e01} ({os.path.getsize(e01) // 2**20} MiB first segment) of {raw}; warm cache, medians")
print(f"{'task':26} {'program':28} {'seconds':>8} {'MiB/s':>8}")
for task, program, seconds in rows:
    mib = (size if task.startswith("whole") else 100 * 2**20) / 2**20
    print(f"{task:26} {program:28} {seconds:8.3f} {mib / seconds:8.1f}")
PY
