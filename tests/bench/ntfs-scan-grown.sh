#!/usr/bin/env bash
# Times the deleted-file scan of tarvik-cli, text and JSON, against ntfsundelete -s and fls -rd
# on a 1 GiB volume grown through ntfs-3g to about 25,000 MFT records (ntfs-grown-volume.sh,
# made once into BUILD/bench), output to /dev/null, warm cache. Each command is run once to
# warm the cache, then RUNS times, taking turns; the medians of processor time (user+sys, of the child) and
# of wall time are shown, and how many times faster than ntfsundelete each is.
# Usage: tests/bench/ntfs-scan-grown.sh [BUILD] (default build); RUNS=7.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image ntfs-grown-volume "half a minute"

python3 - "$build/tarvik-cli" "$image" "${RUNS:-7}" <<'PY'
import os, re, shutil, statistics, subprocess, sys, time
cli, image, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])

def once(args):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        child = subprocess.Popen(args, stdout=null, stderr=null)
        _, _, usage = os.wait4(child.pid, 0)
        return usage.ru_utime + usage.ru_stime, time.perf_counter() - start

# The commands take turns, so that a load from elsewhere on the machine weighs on each alike.
def timed_all(commands):
    for args in commands: once(args)  # warm the cache
    times = [[] for _ in commands]
    for _ in range(runs):
        for k, args in enumerate(commands): times[k].append(once(args))
    return [(statistics.median(c for c, _ in t), statistics.median(w for _, w in t)) for t in times]

scan = subprocess.run([cli, "ntfs-scan", "--json", image], capture_output=True, text=True)
print(f"volume: {image}")
records = re.search(r"Files : (\d+)", scan.stderr).group(1)
print(f"MFT: {records} records; "
      f"tarvik-cli finds {scan.stdout.count(chr(10))} deleted files")
rows = [("tarvik-cli ntfs-scan", [cli, "ntfs-scan", image]),
        ("tarvik-cli ntfs-scan --json", [cli, "ntfs-scan", "--json", image]),
        ("  of which process start", [cli, "--version"])]
if shutil.which("ntfsundelete"): rows.append(("ntfsundelete -s (ntfs-3g)", ["ntfsundelete", "-s", "-f", image]))
if shutil.which("fls"): rows.append(("fls -rd (sleuthkit)", ["fls", "-rd", image]))
results = [(name, *t) for (name, _), t in zip(rows, timed_all([args for _, args in rows]))]
peer = next((cpu for name, cpu, _ in results if name.startswith("ntfsundelete")), None)
print(f"medians of {runs} runs after a warming one")
print(f"{'':30} {'user+sys ms':>12} {'wall ms':>8} {'x ntfsundelete (cpu)':>21}")
for name, cpu, wall in results:
    ratio = f"{peer / cpu:21.1f}" if peer and cpu else f"{'':21}"
    print(f"{name:30} {cpu * 1000:12.1f} {wall * 1000:8.1f} {ratio}")
PY
