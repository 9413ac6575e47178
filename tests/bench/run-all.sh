#!/usr/bin/env bash
# Builds and runs the benchmarks of tests/bench (on demand; not part of `make test`), and
# prints the ratio of each device read to the plain sequential read of the same bytes; then
# times the NTFS deleted-file scan against its peers (ntfs-scan.sh, and on a volume grown
# through ntfs-3g: ntfs-scan-grown.sh), the FAT read path
# against its peers (fat-read.sh), the hex page on a 1 GiB file (hex-viewer.sh), the
# Deleted tree's folders against fls (deleted-folders.sh), the lost-drive search against a
# plain read and TestDisk (lost-drives.sh), the lost-data search against PhotoRec and
# foremost (lost-data.sh), and what the lost-data search brings back of a volume whose
# folders grew into clusters far apart, against PhotoRec (grown-lost-folders.sh); the EWF read
# (ewf-read.sh) first; FAT32 of 4 KiB sectors, exFAT and a lost NTFS volume of a used disk's
# size, damaged, against The Sleuth Kit (big-fat32-4k.sh, big-exfat.sh, big-ntfs-lost.sh); the cost curves of the searches, the scan, saving and a wide folder
# over growing volumes last (cost-curve.sh).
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

# The reading of an EWF image against ewfexport of the same image.
echo
bash "$(dirname "$0")/ewf-read.sh" "$build"

echo
bash "$(dirname "$0")/ntfs-scan.sh" "$build"

echo
bash "$(dirname "$0")/ntfs-scan-grown.sh" "$build"

echo
bash "$(dirname "$0")/fat-read.sh" "$build"

echo
bash "$(dirname "$0")/hex-viewer.sh" "$build"

echo
bash "$(dirname "$0")/deleted-folders.sh" "$build"

echo
bash "$(dirname "$0")/lost-drives.sh" "$build"

echo
bash "$(dirname "$0")/lost-data.sh" "$build"

echo
bash "$(dirname "$0")/grown-lost-folders.sh" "$build"

# Volumes at a used disk's size and shape, damaged, against The Sleuth Kit and TestDisk: FAT32
# of 4 KiB sectors (as is, quick-formatted, entry zeroed), exFAT (as is, main boot region
# zeroed, entry zeroed) and a lost NTFS volume (entry zeroed, boot sector zeroed); as root.
for big in big-fat32-4k big-exfat big-ntfs-lost; do
  echo
  if [ "$(id -u)" -eq 0 ]; then bash "$(dirname "$0")/$big.sh" "$build"; else echo "$big: needs root (loop devices, FUSE mounts)"; fi
done

echo
bash "$(dirname "$0")/cost-curve.sh" "$build"
