#!/usr/bin/env bash
# Deleted FAT folders that grew between another folder's clusters (the test fixture
# fat-deleted-folders.sh, made once into BUILD/bench), side by side with The Sleuth Kit:
#   items listed below each deleted folder: tarvik-cli ls --deleted, with and without
#   --no-folder-search, against fls -rdp
#   time of the whole Deleted tree (ls --deleted -r) against fls -rd, median of RUNS
#   the same with the data area after each folder's first cluster overwritten with random
#   bytes: the search must add nothing and stay as quick.
# Usage: tests/bench/deleted-folders.sh [BUILD] (default build); RUNS=5.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
image="$build/bench/fat-deleted-folders.img"
mkdir -p "$build/bench"
if [ ! -e "$image" ] || [ "$image" -ot "$here/../fixtures/fat-deleted-folders.sh" ]; then
  bash "$here/../fixtures/fat-deleted-folders.sh" "$image.part" >/dev/null
  mv "$image.part" "$image"
fi

python3 - "$build/tarvik-cli" "$image" "${RUNS:-5}" <<'PY'
import json, os, random, shutil, statistics, struct, subprocess, sys, tempfile, time
cli, image, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
volumes = [(0, 2048, "Album"), (1, 34816, "Many")]

def out(args):
    return subprocess.run(args, capture_output=True, text=True).stdout

def timed(args):
    times = []
    for _ in range(runs + 1):
        t = time.perf_counter()
        subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times.append(time.perf_counter() - t)
    return statistics.median(times[1:])

def counts(img):
    for drive, start, folder in volumes:
        ours = len(out([cli, "ls", img, "--drive", str(drive), "--deleted", folder, "--json"]).splitlines())
        first = len(out([cli, "ls", img, "--drive", str(drive), "--deleted", folder, "--json",
                         "--no-folder-search"]).splitlines())
        fls = sum(1 for l in out(["fls", "-rdp", "-o", str(start), img]).splitlines() if f":\t{folder}/" in l)
        t_ours = timed([cli, "ls", img, "--drive", str(drive), "--deleted", "-r"])
        t_fls = timed(["fls", "-rd", "-o", str(start), img])
        print(f"  {folder}: tarvik {ours} items ({first} without the search), fls -rd {fls}; "
              f"whole Deleted tree {t_ours * 1000:.0f} ms, fls -rd {t_fls * 1000:.0f} ms")

print("deleted folders as made by mtools:")
counts(image)

# Random bytes over each volume's data area from the folder's second cluster on: what the
# FAT marks in use is skipped unread, the rest is read and refused.
work = tempfile.mkdtemp()
try:
    noisy = os.path.join(work, "random.img")
    shutil.copy(image, noisy)
    rnd = random.Random(1)
    with open(noisy, "r+b") as f:
        for drive, start, folder in volumes:
            f.seek(start * 512)
            boot = f.read(512)
            spc, reserved, fats, roots = boot[13], struct.unpack_from("<H", boot, 14)[0], boot[16], struct.unpack_from("<H", boot, 17)[0]
            fat_size = struct.unpack_from("<H", boot, 22)[0] or struct.unpack_from("<I", boot, 36)[0]
            total = struct.unpack_from("<H", boot, 19)[0] or struct.unpack_from("<I", boot, 32)[0]
            data = reserved + fats * fat_size + (roots * 32 + 511) // 512
            first = next(json.loads(l)["cluster"] for l in out([cli, "ls", image, "--drive", str(drive), "--deleted",
                                                                  "--json"]).splitlines() if json.loads(l)["name"] == folder)
            begin = data + (first - 1) * spc  # the cluster after the folder's first
            f.seek((start + begin) * 512)
            f.write(rnd.randbytes((total - begin) * 512))
    print("the same with random bytes after each folder's first cluster:")
    counts(noisy)
finally:
    shutil.rmtree(work)
PY
