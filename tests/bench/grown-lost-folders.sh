#!/usr/bin/env bash
# The lost-data search on a volume whose folders grew: the 1 GiB FAT32 image of
# grown-folders.sh (61 folders whose directories take two or three clusters far apart, 5,344
# files, quick-formatted), made once into BUILD/bench with its manifest. Reports:
#   ls IMAGE --lost -r --json (and with --estimate-sizes): files listed; junk among them: a
#     name with control characters, a size beyond the data area, or (below a lost folder) a
#     name and size that no file of the manifest has; folders below a lost folder named as no
#     folder was; the sum of the listed sizes against the data area; the manifest files listed
#     under their own path (below "cluster N/") with their own size
#   save IMAGE --lost --all --out DIR (and with --estimate-sizes), stopped when it has written
#     more than the image's size: bytes and files written; manifest files saved byte-identical
#     (by md5, anywhere), and under their own name (path below "cluster N/" and bytes; the
#     root's files, whose entries the format wiped, as "cluster N.EXT")
#   PhotoRec (photorec /d DIR /cmd IMAGE search): manifest files it recovers byte-identical
#   the time of tarvik-cli lost IMAGE and of PhotoRec by the clock, median of RUNS (default 3),
#     the image read once beforehand so that the cache is warm for both
# Works whatever the search finds: a build that lists junk gets its figures.
# Usage: tests/bench/grown-lost-folders.sh [BUILD] (default build); RUNS=3.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
[ -e "$build/bench/grown-folders.manifest.json" ] || rm -f "$build/bench/grown-folders.img"
bench_image grown-folders "about a minute"

python3 - "$build/tarvik-cli" "$image" "$build/bench/grown-folders.manifest.json" "${RUNS:-3}" "$build/bench" <<'PY'
import collections, hashlib, json, os, re, resource, shutil, signal, statistics, subprocess, sys, tempfile, threading, time
cli, image, manifest_path, runs, work = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
manifest = json.load(open(manifest_path))
g = manifest["geometry"]
data_bytes = g["data_bytes"]
image_bytes = os.path.getsize(image)
files = manifest["files"]
total = len(files)
by_md5 = collections.defaultdict(list)
for f in files: by_md5[f["md5"]].append(f)
names = {f["path"].rsplit("/", 1)[-1] for f in files}
name_sizes = {(f["path"].rsplit("/", 1)[-1], f["size"]) for f in files}
folder_names = {f["path"].rsplit("/", 1)[-1] for f in manifest["folders"] if f["path"]}
LOST_NAME = re.compile(r"cluster \d+(\.[A-Za-z0-9]+)?$")
CONTROL = re.compile("[\x00-\x1f\x7f\ufffd]")

def pct(n, of=total): return f"{n:,} of {of:,} ({100 * n / of:.1f}%)" if of else f"{n:,}"
def gb(n): return f"{n / 1e9:,.2f} GB" if n < 1e12 else f"{n / 1e12:,.1f} TB"

def below(path):
    """The path below its top lost folder, or None for an item at the top."""
    return path.split("/", 1)[1] if "/" in path else None

def expected(f):
    """How a manifest file is named in the Lost tree: the path below its top folder; a root
    file has no name left (None)."""
    return f["path"].split("/", 1)[1] if "/" in f["path"] else None

print(f"grown-folders: {image_bytes / 2**30:.0f} GiB FAT32, {g['bytes_per_sector'] * g['sectors_per_cluster']} byte clusters, "
      f"{total:,} files ({sum(1 for f in files if '/' not in f['path'])} in the root) in {len(manifest['folders']) - 1} folders, "
      f"data area {gb(data_bytes)}")

# --- The listing -------------------------------------------------------------------------
def listing(extra):
    r = subprocess.run([cli, "ls", image, "--lost", "-r", "--json", *extra], capture_output=True, text=True, errors="replace")
    if r.returncode not in (0, 1): sys.exit(f"ls --lost failed ({r.returncode}): {r.stderr[-500:]}")
    return [json.loads(line) for line in r.stdout.splitlines() if line.strip()]

rows = listing([])
listed = [r for r in rows if r["kind"] == "file"]
reasons = collections.Counter()
junk = 0
for r in listed:
    why = []
    if CONTROL.search(r["name"]): why.append("control characters")
    if r["size"] > data_bytes: why.append("size beyond the data area")
    if "/" in r["path"] and (r["name"], r["size"]) not in name_sizes:
        why.append("name in no manifest file" if r["name"] not in names else "size of no manifest file of that name")
    if "/" not in r["path"] and not LOST_NAME.match(r["name"]): why.append("unexpected name at the top")
    reasons.update(why)
    junk += bool(why)
junk_folders = sum(1 for r in rows if r["kind"] == "folder" and "/" in r["path"]
                   and r["name"] not in folder_names and not LOST_NAME.match(r["name"]))
sizes = sum(r["size"] for r in listed)
sizes_estimated = sum(r["size"] for r in listing(["--estimate-sizes"]) if r["kind"] == "file")
listed_paths = {(below(r["path"]), r["size"]) for r in listed if below(r["path"])}
own_listed = sum(1 for f in files if expected(f) and (expected(f), f["size"]) in listed_paths)
print(f"ls --lost -r --json: {len(listed):,} files listed ({sum(1 for r in listed if '/' in r['path']):,} below "
      f"{sum(1 for r in rows if r['kind'] == 'folder' and '/' not in r['path'])} lost folders, "
      f"{sum(1 for r in listed if '/' not in r['path']):,} lost files at the top)")
print(f"  junk files: {junk:,}" + (" (" + ", ".join(f"{k} {n:,}" for k, n in reasons.most_common()) + ")" if junk else "")
      + f"; junk folders: {junk_folders:,}")
print(f"  listed sizes: {gb(sizes)} = {sizes / data_bytes:,.2f} x the data area; with --estimate-sizes {gb(sizes_estimated)} "
      f"= {sizes_estimated / data_bytes:,.2f} x")
in_folders = sum(1 for f in files if expected(f))
print(f"  files of folders listed under their own path with their size: {pct(own_listed, in_folders)}")

# --- The saves ---------------------------------------------------------------------------
def tree_size(top):
    n = 0
    for base, _dirs, names_ in os.walk(top):
        for name in names_:
            try: n += os.lstat(os.path.join(base, name)).st_size
            except OSError: pass
    return n

def save(extra):
    """Runs save --lost --all; stops it when it has written more than the image. Gives
    (bytes written, files, stopped, exit code, {md5: [saved paths]})."""
    out = tempfile.mkdtemp(dir=work, prefix="grown-save-")
    limit = image_bytes
    def limits():
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))  # no single file past the image
    proc = subprocess.Popen([cli, "save", image, "--lost", "--all", "--out", os.path.join(out, "lost"), *extra],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            preexec_fn=limits, start_new_session=True)
    stopped = False
    while proc.poll() is None:
        time.sleep(0.25)
        if tree_size(out) > limit:
            os.killpg(proc.pid, signal.SIGKILL); proc.wait(); stopped = True
    code = proc.returncode
    stopped = stopped or code == -signal.SIGXFSZ
    written, count, saved = 0, 0, collections.defaultdict(list)
    top = os.path.join(out, "lost")
    for base, _dirs, names_ in os.walk(top):
        for name in names_:
            p = os.path.join(base, name)
            h = hashlib.md5()
            with open(p, "rb") as fh:
                while chunk := fh.read(1 << 20): h.update(chunk)
            written += os.path.getsize(p); count += 1
            saved[h.hexdigest()].append(os.path.relpath(p, top))
    shutil.rmtree(out)
    return written, count, stopped, code, saved

def recovered(saved):
    identical = sum(1 for f in files if f["md5"] in saved)
    named = 0
    for f in files:
        paths = saved.get(f["md5"], [])
        if expected(f) is None:
            named += any("/" not in p and LOST_NAME.match(p) for p in paths)
        else:
            named += any(below(p) == expected(f) and LOST_NAME.match(p.split("/", 1)[0]) for p in paths)
    return identical, named

union = collections.defaultdict(list)
for label, extra in (("save --lost --all", []), ("save --lost --all --estimate-sizes", ["--estimate-sizes"])):
    written, count, stopped, code, saved = save(extra)
    for k, v in saved.items(): union[k] += v
    identical, named = recovered(saved)
    state = f"STOPPED past the image size ({gb(image_bytes)})" if stopped else f"exit {code}"
    print(f"{label}: wrote {gb(written)} in {count:,} files, {written / data_bytes:.2f} x the data area ({state})")
    print(f"  byte-identical: {pct(identical)}; under their own name: {pct(named)}")
identical, named = recovered(union)
print(f"both saves together: byte-identical {pct(identical)}; under their own name {pct(named)}")
missing = collections.Counter(f["type"] for f in files if f["md5"] not in union)
if missing: print("  not recovered, by type: " + ", ".join(f"{k} {n}" for k, n in missing.most_common()))

# --- PhotoRec and the time ---------------------------------------------------------------
with open(image, "rb") as fh:  # the cache is warm for both
    while fh.read(1 << 24): pass

def timed(command_in):
    times, folder_md5s = [], None
    for i in range(runs):
        folder = tempfile.mkdtemp(dir=work, prefix="grown-run-")
        t = time.perf_counter()
        code = subprocess.run(command_in(folder), cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode
        times.append(time.perf_counter() - t)
        if code not in (0, 1): sys.exit(f"failed ({code}): {command_in(folder)}")
        if i == 0:
            folder_md5s = set()
            for base, _dirs, names_ in os.walk(folder):
                for name in names_:
                    with open(os.path.join(base, name), "rb") as fh: folder_md5s.add(hashlib.md5(fh.read()).hexdigest())
        shutil.rmtree(folder)
    return statistics.median(times), folder_md5s

ours, _ = timed(lambda d: [cli, "lost", image])
print(f"time: tarvik-cli lost {ours:.2f} s (median of {runs})", end="")
if shutil.which("photorec"):
    theirs, md5s = timed(lambda d: ["photorec", "/d", os.path.join(d, "recup"), "/cmd", image, "search"])
    print(f", photorec {theirs:.2f} s: the search takes {ours / theirs:.2f} x PhotoRec's time ({theirs / ours:.1f} x its throughput)")
    print(f"photorec: byte-identical {pct(sum(1 for f in files if f['md5'] in md5s))}, no names")
else:
    print("; photorec is not installed")
PY
