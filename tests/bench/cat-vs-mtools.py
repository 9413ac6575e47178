#!/usr/bin/env python3
"""cat and save of a 20 MiB and a 200 MiB contiguous file: tarvik-cli against mtools, start-up
included, warm cache.

Usage: tests/bench/cat-vs-mtools.py RUNS CLI [CLI...] [--work DIR]
Makes DIR/cat-20-200.img once (default DIR build/bench): a 512 MiB FAT32 volume by
mkfs.fat holding F20.BIN (20 MiB) and F200.BIN (200 MiB) of random bytes written by mcopy on
the fresh volume, each in one piece (checked with istat). Rows, per file:
  CLI cat IMG NAME                > /dev/null
  mtype -i IMG ::NAME             > /dev/null
  mcopy -i IMG ::NAME -           (to standard output) > /dev/null
  CLI save IMG NAME --out TMP     (a fresh folder on the same disk, deleted after each run)
  mcopy -i IMG ::NAME TMP/NAME
  dd of the file's bytes          the plain read of the same bytes
Each once to warm the cache, then RUNS rounds in which all rows take turns; medians of
processor time (user+sys of the child) and wall time, and the ratio to mtools (mtype for cat,
mcopy for save): above 1 the peer is slower.
"""
import hashlib, os, re, shutil, statistics, subprocess, sys, tempfile, time

args = [a for a in sys.argv[1:]]
work = os.path.join("build", "bench")
if "--work" in args:
    i = args.index("--work"); work = args[i + 1]; del args[i:i + 2]
runs, clis = int(args[0]), args[1:]
image = os.path.join(work, "cat-20-200.img")
env = dict(os.environ, MTOOLS_SKIP_CHECK="1")

if not os.path.exists(image):
    part = image + ".part"
    subprocess.run(["truncate", "-s", "512M", part], check=True)
    subprocess.run(["mkfs.fat", "-F", "32", "-n", "CATBENCH", part], check=True, stdout=subprocess.DEVNULL)
    stage = tempfile.mkdtemp(dir=work)
    for name, mib in (("F20.BIN", 20), ("F200.BIN", 200)):
        with open(os.path.join(stage, name), "wb") as f: f.write(os.urandom(mib << 20))
        subprocess.run(["mcopy", "-i", part, os.path.join(stage, name), "::/"], check=True, env=env)
    shutil.rmtree(stage)
    os.rename(part, image)


def place(name):
    out = subprocess.run(["fls", image], capture_output=True, text=True, check=True).stdout
    inode = re.search(r"r/r (\d+):\s+" + re.escape(name) + r"\n", out).group(1)
    out = subprocess.run(["istat", image, inode], capture_output=True, text=True, check=True).stdout
    size = int(re.search(r"Size: (\d+)", out).group(1))
    sectors = [int(s) for s in out.split("Sectors:", 1)[1].split()]
    if sectors != list(range(sectors[0], sectors[0] + len(sectors))):
        sys.exit(f"{name} is not in one piece")
    return sectors[0] * 512, size


def once(argv, out_folder=False):
    folder = tempfile.mkdtemp(dir=work, prefix="catbench-") if out_folder else None
    argv = [folder if a == "TMP" else a.replace("TMP/", folder + "/") if folder else a for a in argv]
    try:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 stdin=subprocess.DEVNULL, env=env)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        wall = time.perf_counter() - start
        if child.returncode != 0: sys.exit(f"failed ({child.returncode}): {' '.join(argv)}")
        return usage.ru_utime + usage.ru_stime, wall
    finally:
        if folder: shutil.rmtree(folder)


# Same bytes out: each CLI's cat against mtype (md5 of standard output).
def digest(argv):
    return hashlib.md5(subprocess.run(argv, capture_output=True, env=env, check=True).stdout).hexdigest()

def tag(cli): return os.path.basename(os.path.dirname(os.path.abspath(cli)))

rows = []
for name in ("F20.BIN", "F200.BIN"):
    offset, size = place(name)
    peer = digest(["mtype", "-i", image, "::" + name])
    for cli in clis:
        if digest([cli, "cat", image, name]) != peer: sys.exit(f"{cli} cat {name}: bytes differ from mtype's")
    label = f"{name} ({size >> 20} MiB)"
    for cli in clis:
        rows.append((label, "cat", f"tarvik-cli ({tag(cli)}) cat", [cli, "cat", image, name], False))
    rows.append((label, "cat", "mtype", ["mtype", "-i", image, "::" + name], False))
    rows.append((label, "cat", "mcopy to stdout", ["mcopy", "-i", image, "::" + name, "-"], False))
    rows.append((label, "cat", "dd of the same bytes", ["dd", f"if={image}", "of=/dev/null", "bs=1M",
                 "iflag=skip_bytes,count_bytes", f"skip={offset}", f"count={size}"], False))
    for cli in clis:
        rows.append((label, "save", f"tarvik-cli ({tag(cli)}) save", [cli, "save", image, name, "--out", "TMP"], True))
    rows.append((label, "save", "mcopy to a file", ["mcopy", "-i", image, "::" + name, "TMP/" + name], True))
for cli in clis:
    rows.append(("start-up", "", f"tarvik-cli ({tag(cli)}) --version", [cli, "--version"], False))

load = os.getloadavg()
for row in rows: once(row[3], row[4])  # warm
times = [[] for _ in rows]
for _ in range(runs):
    for k, row in enumerate(rows): times[k].append(once(row[3], row[4]))
end = os.getloadavg()
print(f"image {image}; medians of {runs} rounds (rows take turns) after a warming one; "
      f"load average {load[0]:.2f} at start, {end[0]:.2f} at end  \n"
      "ratio = the mtools row's median over this row's (above 1: the peer is slower), cpu / wall\n")
print("| file | task | program | cpu ms | wall ms | ratio cpu | ratio wall |")
print("|---|---|---|---:|---:|---:|---:|")
med = [(statistics.median(c for c, _ in t), statistics.median(w for _, w in t)) for t in times]
for k, (label, task, program, _, _) in enumerate(rows):
    peer_name = {"cat": "mtype", "save": "mcopy to a file"}.get(task)
    peer = next((med[j] for j, r in enumerate(rows) if r[0] == label and r[2] == peer_name), None)
    cpu, wall = med[k]
    ratio = f"{peer[0] / cpu:.2f} | {peer[1] / wall:.2f}" if peer and cpu and wall else " | "
    print(f"| {label} | {task} | {program} | {cpu * 1000:.1f} | {wall * 1000:.1f} | {ratio} |")
