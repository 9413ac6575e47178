#!/usr/bin/env bash
# Times the deleted-file scan of tarvik-cli against its peers on a volume with a large,
# fragmented MFT (ntfs-fragmented-mft.sh, made once into BUILD/bench), warm cache for all:
#   tarvik-cli ntfs-scan    the scan of the NTFS window, on the command line
#   fls -rd                 The Sleuth Kit: deleted entries, recursively
#   ntfsundelete -s         ntfs-3g: scan for deleted files
#   plain read              the MFT's extents read with large reads, in-process: the limit
#                           of any scan (tarvik-cli's process start is shown apart)
# Each is run once to warm the cache, then RUNS times; the best and the median are shown.
# Then, when Google Benchmark is installed, ntfs_scan_bench times the scan engine inside the
# process against the plain read (no process start, no output).
# Usage: tests/bench/ntfs-scan.sh [BUILD] (default build); RUNS=5.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image ntfs-fragmented-mft "a minute or two"

python3 - "$build/tarvik-cli" "$image" "${RUNS:-5}" <<'PY'
import json, re, shutil, statistics, subprocess, sys, time
cli, image, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

# The MFT's extents, from The Sleuth Kit's view of record 0, as (first cluster, count).
def mft_extents():
    out = subprocess.run(["istat", image, "0"], capture_output=True, text=True, check=True).stdout
    cluster = int(re.search(r"Cluster Size: (\d+)", subprocess.run(["fsstat", image], capture_output=True, text=True).stdout).group(1))
    section = out.split("Type: $DATA (128-")[1].split("Type:")[0]
    clusters = [int(c) for c in section.split("\n", 1)[1].split()]
    extents = []
    for c in clusters:
        if c == 0: continue
        if extents and extents[-1][0] + extents[-1][1] == c: extents[-1][1] += 1
        else: extents.append([c, 1])
    return cluster, extents

def plain_read(cluster, extents):
    with open(image, "rb", buffering=0) as f:
        for start, count in extents:
            f.seek(start * cluster); left = count * cluster
            while left:
                n = len(f.read(min(left, 1 << 20))); left -= n
                if n == 0: break

def timed(fn):
    fn()  # warm the cache
    times = []
    for _ in range(runs):
        t = time.perf_counter(); fn(); times.append(time.perf_counter() - t)
    return min(times), statistics.median(times)

def command(args):
    def run():
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return run

cluster, extents = mft_extents()
scan = subprocess.run([cli, "ntfs-scan", "--json", image], capture_output=True, text=True)
found = scan.stdout.count("\n")
records = re.search(r"Files : (\d+)", scan.stderr).group(1)
print(f"volume: {image}")
print(f"MFT: {records} records, {len(extents)} extents, {sum(c for _, c in extents) * cluster // 1024} KiB; "
      f"tarvik-cli finds {found} deleted files")
rows = [("plain read of the MFT extents", lambda: plain_read(cluster, extents)),
        ("tarvik-cli ntfs-scan", command([cli, "ntfs-scan", image])),
        ("  of which process start", command([cli, "--version"]))]
if shutil.which("fls"): rows.append(("fls -rd (sleuthkit)", command(["fls", "-rd", image])))
if shutil.which("ntfsundelete"): rows.append(("ntfsundelete -s (ntfs-3g)", command(["ntfsundelete", "-s", "-f", image])))
results = [(name, *timed(fn)) for name, fn in rows]
limit = results[0][1]
print(f"{'':32} {'best s':>8} {'median s':>9} {'x plain read':>13}")
for name, best, median in results:
    print(f"{name:32} {best:8.3f} {median:9.3f} {best / limit:13.1f}")
start = results[2][1]
print(f"tarvik-cli ntfs-scan without its process start: {(results[1][1] - start) / limit:.1f} x plain read")
PY

if cmake --build "$build" --target ntfs_scan_bench >/dev/null 2>&1; then
  echo
  TARVIK_BENCH_DIR="$build/bench" "$build/tests/bench/ntfs_scan_bench" --benchmark_min_time=1
fi
