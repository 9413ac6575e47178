#!/usr/bin/env bash
# Times the lost-data search of tarvik-cli against the carvers of the field on a 1 GiB FAT32
# volume that was quick-formatted: the volume of fat32-many-files.sh (about 8,000 files in 40
# folders, a 200 MiB file and a 60 MiB file in 1,000 pieces) formatted again by mkfs.fat with
# the same geometry, made once into BUILD/bench. Warm cache for all; each is run once to warm
# up, then RUNS times (default 3), the median shown as MB/s of the volume, by the clock and by
# the processor time the run took (user + system; steadier on a busy machine):
#   tarvik-cli lost IMAGE                      (folders, then files of known types)
#   tarvik-cli lost IMAGE --estimate-sizes     (and each file's size from its contents)
#   photorec /d DIR /cmd IMAGE search          (PhotoRec, every file type it knows)
#   foremost -i IMAGE -o DIR                   (foremost, its default types)
# Usage: tests/bench/lost-data.sh [BUILD] (default build); RUNS=3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image fat32-many-files "about half a minute"
source_image="$image"
image="$build/bench/fat32-quick-formatted.img"
if [ ! -e "$image" ] || [ "$image" -ot "$source_image" ] || [ "$image" -ot "$0" ]; then
  cp "$source_image" "$image.part"
  mkfs.fat -F 32 -s 8 -n QUICKBENCH "$image.part" >/dev/null
  mv "$image.part" "$image"
fi

python3 - "$build/tarvik-cli" "$image" "${RUNS:-3}" "$build/bench" <<'PY'
import os, resource, shutil, statistics, subprocess, sys, tempfile, time
cli, image, runs, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
megabytes = os.path.getsize(image) / (1 << 20)

def timed(name, make):
    """make(folder) gives the command for a run in a fresh folder; None when the tool is missing."""
    if make(work) is None:
        print(f"{name:<42} not installed")
        return None
    times, cpus = [], []
    for i in range(runs + 1):
        folder = tempfile.mkdtemp(dir=work)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t = time.perf_counter()
        code = subprocess.run(make(folder), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        elapsed = time.perf_counter() - t
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        shutil.rmtree(folder)
        if code not in (0, 1):
            sys.exit(f"failed: {name}")
        if i > 0:
            times.append(elapsed)
            cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    median, cpu = statistics.median(times), statistics.median(cpus)
    print(f"{name:<42} {median:7.2f} s {megabytes / median:8.1f} MB/s   cpu {cpu:6.2f} s {megabytes / cpu:8.1f} MB/s")
    return median, cpu

with open(image, "rb") as f:  # the cache is warm for everyone
    while f.read(1 << 24): pass
have = lambda tool: shutil.which(tool) is not None
ours = timed("tarvik-cli lost", lambda d: [cli, "lost", image])
timed("tarvik-cli lost --estimate-sizes", lambda d: [cli, "lost", image, "--estimate-sizes"])
photorec = timed("photorec /cmd IMAGE search", lambda d: ["photorec", "/d", os.path.join(d, "recup"), "/cmd", image, "search"] if have("photorec") else None)
foremost = timed("foremost -i IMAGE", lambda d: ["foremost", "-i", image, "-o", os.path.join(d, "out")] if have("foremost") else None)
for peer, t in (("PhotoRec", photorec), ("foremost", foremost)):
    if ours and t:
        print(f"tarvik-cli lost: {t[0] / ours[0]:.1f} x the throughput of {peer} by the clock, "
              f"{t[1] / ours[1]:.1f} x by processor time")
PY
