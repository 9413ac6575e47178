#!/usr/bin/env bash
# Builds and runs the benchmarks of tests/bench (on demand; not part of `make test`), and
# prints the ratio of each device read to the plain sequential read of the same bytes; then
# times the NTFS deleted-file scan against its peers (ntfs-scan.sh) and the FAT read path
# against its peers (fat-read.sh), and the lost-data search against PhotoRec and foremost
# (lost-data.sh).
set -euo pipefail
build="${1:-build}"
cmake --build "$build" --target device_read_bench
mkdir -p "$build/bench"
export TARVIK_BENCH_DIR="$build/bench"
"$build/tests/bench/device_read_bench" --benchmark_format=console \
  --benchmark_out="$build/bench/device_read.json" --benchmark_out_format=json
python3 - "$build/bench/device_read.json" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
plain = runs["BM_PlainSequentialRead"]["real_time"]
for name in ("BM_DeviceOneSectorCached", "BM_DeviceOneSectorUncached"):
    if name in runs:
        t = runs[name]["real_time"]
        print(f"{name}: {t:.0f} ms per GiB, {t / plain:.2f} x the plain sequential read ({plain:.0f} ms)")
PY

echo
bash "$(dirname "$0")/ntfs-scan.sh" "$build"

echo
bash "$(dirname "$0")/fat-read.sh" "$build"

echo
bash "$(dirname "$0")/lost-data.sh" "$build"
