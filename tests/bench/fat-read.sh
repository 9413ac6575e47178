#!/usr/bin/env bash
# Times the FAT read path of tarvik-cli against its peers on a 1 GiB FAT32 volume with
# thousands of files (fat32-many-files.sh, made once into BUILD/bench), warm cache for all:
#   save --all, then save --deleted --all   vs  tsk_recover -e (The Sleuth Kit, live + deleted)
#   cat BIG.BIN (200 MiB in one piece)      vs  mtype (mtools), icat, and cat of the same bytes
#   cat FRAG.BIN (60 MiB in ~1,000 pieces)  vs  mtype, icat
# and the peak memory (maximum resident set) of each tarvik-cli run. Each is run once to
# warm the cache, then RUNS times (default 5); the median and the best are shown.
# Usage: tests/bench/fat-read.sh [BUILD] (default build); RUNS=5.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image fat32-many-files "about half a minute"

python3 - "$build/tarvik-cli" "$image" "${RUNS:-5}" "$build/bench" <<'PY'
import os, re, shutil, statistics, subprocess, sys, tempfile, time
cli, image, runs, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
env = dict(os.environ, MTOOLS_SKIP_CHECK="1")

peak_file = os.path.join(work, "peak-kib")

def run_once(args):
    """Runs a command with output to /dev/null; returns (seconds, peak resident KiB). GNU time
    reports the peak of the command alone (a child of this interpreter would be charged with
    the interpreter's own memory)."""
    t = time.perf_counter()
    code = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + args, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, env=env).returncode
    elapsed = time.perf_counter() - t
    if code not in (0, 1):
        sys.exit(f"failed: {' '.join(args)}")
    with open(peak_file) as f:
        return elapsed, int(f.read().split()[-1])

def timed(make_commands):
    """make_commands() gives fresh commands (and a cleanup) for one run; the run's time is
    the sum of its commands, its memory the largest of them."""
    results = []
    for i in range(runs + 1):
        commands, cleanup = make_commands()
        total, peak = 0.0, 0
        for args in commands:
            seconds, rss = run_once(args)
            total += seconds; peak = max(peak, rss)
        cleanup()
        if i > 0: results.append((total, peak))  # the first run warms the cache
    times = [t for t, _ in results]
    return statistics.median(times), min(times), max(p for _, p in results)

def in_fresh_folder(commands_for):
    def make():
        folder = tempfile.mkdtemp(dir=work)
        return commands_for(folder), lambda: shutil.rmtree(folder)
    return make

def plain(commands):
    return lambda: (commands, lambda: None)

# Where the peers find the files: The Sleuth Kit's inode numbers, the bytes' place in the image.
def inode_of(name):
    out = subprocess.run(["fls", image], capture_output=True, text=True, check=True).stdout
    return re.search(r"r/r (\d+):\s+" + re.escape(name) + r"\n", out).group(1)

def byte_range(inode):
    out = subprocess.run(["istat", image, inode], capture_output=True, text=True, check=True).stdout
    size = int(re.search(r"Size: (\d+)", out).group(1))
    sectors = [int(s) for s in out.split("Sectors:", 1)[1].split()]
    return sectors[0] * 512, size

big, frag = inode_of("BIG.BIN"), inode_of("FRAG.BIN")
big_offset, big_size = byte_range(big)
cat_bytes = ["dd", f"if={image}", "of=/dev/null", "bs=1M", "iflag=skip_bytes,count_bytes",
             f"skip={big_offset}", f"count={big_size}"]

rows = [
    ("save --all + --deleted --all", "tarvik-cli", in_fresh_folder(lambda f: [
        [cli, "save", image, "--all", "--out", f + "/live"],
        [cli, "save", image, "--deleted", "--all", "--out", f + "/deleted"]])),
    ("save --all + --deleted --all", "tsk_recover -e", in_fresh_folder(lambda f: [
        ["tsk_recover", "-e", image, f]])),
    ("cat BIG.BIN (200 MiB, one piece)", "tarvik-cli", plain([[cli, "cat", image, "BIG.BIN"]])),
    ("cat BIG.BIN (200 MiB, one piece)", "mtype", plain([["mtype", "-i", image, "::/BIG.BIN"]])),
    ("cat BIG.BIN (200 MiB, one piece)", "icat", plain([["icat", image, big]])),
    ("cat BIG.BIN (200 MiB, one piece)", "cat of the same bytes", plain([cat_bytes])),
    ("cat FRAG.BIN (60 MiB, ~1000 pieces)", "tarvik-cli", plain([[cli, "cat", image, "FRAG.BIN"]])),
    ("cat FRAG.BIN (60 MiB, ~1000 pieces)", "mtype", plain([["mtype", "-i", image, "::/FRAG.BIN"]])),
    ("cat FRAG.BIN (60 MiB, ~1000 pieces)", "icat", plain([["icat", image, frag]])),
]
print(f"volume: {image}; medians of {runs} runs, warm cache")
print(f"{'task':37} {'program':22} {'median s':>9} {'best s':>8} {'peak MiB':>9} {'ratio':>7}")
reference = {}
for task, program, make in rows:
    median, best, peak = timed(make)
    reference.setdefault(task, median)
    ratio = median / reference[task]
    print(f"{task:37} {program:22} {median:9.3f} {best:8.3f} {peak / 1024:9.1f} {ratio:7.2f}")
print("ratio: the median against the first line of the task (tarvik-cli); above 1 the peer is slower")
PY
