#!/usr/bin/env python3
"""Times two tarvik-cli builds against each other, interleaved, warm cache.

Usage: tests/bench/compare-builds.py OLD_CLI NEW_CLI RUNS [--bench DIR] [--ntfs IMG]... [--fat IMG]...

Commands (each for both binaries, on the images the bench scripts make into DIR, by default
build/bench; run `make bench` once to make them):
  ntfs-scan IMG, ntfs-scan --json IMG           on each NTFS image (default: ntfs-grown-volume.img)
  save IMG --all --out TMP                      on each FAT image, TMP a fresh folder in DIR,
                                                deleted after every run
  lost IMG, find-drives IMG                     on each FAT image
  (default FAT images: grown-folders.before.img, the 1 GiB volume grown by mtools before its
  quick format, and fat32-many-files.img, the 1 GiB volume of fat-read.sh)
Each command runs once per binary to warm the cache, then RUNS times; in every round the two
binaries take turns (the order swapped each round), so a load from elsewhere weighs on both.
Prints a markdown table of the medians of processor time (user+sys of the child) and wall
time, the ratio after/before (below 1: after is faster), whether both binaries printed the same
standard output (save: the same files and bytes), and the load average before and after.
A command that exits above 1 on the warming run (save on a disk whose drive is lost) is left
out. A binary whose folder holds shared libraries (*.so*) is run with LD_LIBRARY_PATH set to it.
"""
import argparse, glob, hashlib, os, shutil, statistics, subprocess, sys, tempfile, time


def environment(cli):
    env = dict(os.environ)
    folder = os.path.dirname(os.path.abspath(cli))
    if glob.glob(os.path.join(folder, "*.so*")):
        env["LD_LIBRARY_PATH"] = folder + (":" + env["LD_LIBRARY_PATH"] if env.get("LD_LIBRARY_PATH") else "")
    return env


def tree_digest(top):
    h, files, size = hashlib.sha256(), 0, 0
    for d, dirs, names in sorted(os.walk(top)):
        dirs.sort()
        for n in sorted(names):
            p = os.path.join(d, n)
            h.update(os.path.relpath(p, top).encode())
            with open(p, "rb") as f:
                for block in iter(lambda: f.read(1 << 20), b""):
                    h.update(block)
                    size += len(block)
            files += 1
    return f"{files} files, {size} bytes, {h.hexdigest()[:12]}"


class Command:
    """One row: a command line with IMG and OUT placeholders."""

    def __init__(self, name, args, work, saves=False):
        self.name, self.args, self.work, self.saves = name, args, work, saves

    def run(self, cli, env, keep_output=False):
        out = tempfile.mkdtemp(dir=self.work, prefix="before-after-") if self.saves else None
        args = [cli] + [out if a == "OUT" else a for a in self.args]
        try:
            sink = subprocess.PIPE if keep_output else subprocess.DEVNULL
            start = time.perf_counter()
            child = subprocess.Popen(args, stdout=sink, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, env=env)
            text = child.communicate()[0] if keep_output else None
            # communicate() reaped the child; its usage comes from wait4 only when we reap it.
            if keep_output:
                usage = None
            else:
                _, status, usage = os.wait4(child.pid, 0)
                child.returncode = os.waitstatus_to_exitcode(status)
            wall = time.perf_counter() - start
            if child.returncode not in (0, 1):
                if keep_output:
                    return None  # the warming run: a command this image does not allow
                sys.exit(f"failed ({child.returncode}): {' '.join(args)}")
            if keep_output:
                return tree_digest(out) if self.saves else hashlib.sha256(text).hexdigest()[:12]
            return usage.ru_utime + usage.ru_stime, wall
        finally:
            if out:
                shutil.rmtree(out, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("old")
    p.add_argument("new")
    p.add_argument("runs", type=int)
    p.add_argument("--bench", default=os.path.join("build", "bench"))
    p.add_argument("--ntfs", action="append")
    p.add_argument("--fat", action="append")
    a = p.parse_args()
    bench = a.bench
    ntfs = a.ntfs or [os.path.join(bench, "ntfs-grown-volume.img")]
    fat = a.fat or [os.path.join(bench, n) for n in ("grown-folders.before.img", "fat32-many-files.img")]
    commands = []
    for img in ntfs:
        if not os.path.exists(img):
            print(f"missing (row left out): {img}", file=sys.stderr); continue
        tag = os.path.basename(img)
        commands += [Command(f"ntfs-scan {tag}", ["ntfs-scan", img], bench),
                     Command(f"ntfs-scan --json {tag}", ["ntfs-scan", "--json", img], bench)]
    for img in fat:
        if not os.path.exists(img):
            print(f"missing (row left out): {img}", file=sys.stderr); continue
        tag = os.path.basename(img)
        commands += [Command(f"save --all {tag}", ["save", img, "--all", "--out", "OUT"], bench, saves=True),
                     Command(f"lost {tag}", ["lost", img], bench),
                     Command(f"find-drives {tag}", ["find-drives", img], bench)]
    clis = [(a.old, environment(a.old)), (a.new, environment(a.new))]
    load_before = os.getloadavg()
    same = {}
    for c in commands:  # the warming run, which also compares what the two print
        outputs = [c.run(cli, env, keep_output=True) for cli, env in clis]
        if None in outputs:
            print(f"left out (exit code above 1 on the warming run): {c.name}", file=sys.stderr)
            continue
        same[c.name] = "yes" if outputs[0] == outputs[1] else f"no ({outputs[0]} / {outputs[1]})"
    commands = [c for c in commands if c.name in same]
    times = {(c.name, k): [] for c in commands for k in range(2)}
    for r in range(a.runs):
        for c in commands:
            order = (0, 1) if r % 2 == 0 else (1, 0)
            for k in order:
                times[(c.name, k)].append(c.run(*clis[k]))
    load_after = os.getloadavg()
    print(f"before: {a.old}  \nafter: {a.new}  \nmedians of {a.runs} interleaved runs after a warming one; "
          f"cpu = user+sys of the child; ratio = after / before  \n"
          f"load average at start {load_before[0]:.2f} {load_before[1]:.2f} {load_before[2]:.2f}, "
          f"at end {load_after[0]:.2f} {load_after[1]:.2f} {load_after[2]:.2f}\n")
    print("| command | before cpu ms | before wall ms | after cpu ms | after wall ms | ratio cpu | ratio wall | same output |")
    print("|---|---:|---:|---:|---:|---:|---:|---|")
    for c in commands:
        med = [(statistics.median(t for t, _ in times[(c.name, k)]), statistics.median(w for _, w in times[(c.name, k)]))
               for k in range(2)]
        (bc, bw), (ac, aw) = med
        print(f"| {c.name} | {bc * 1000:.0f} | {bw * 1000:.0f} | {ac * 1000:.0f} | {aw * 1000:.0f} | "
              f"{ac / bc if bc else 0:.2f} | {aw / bw if bw else 0:.2f} | {same[c.name]} |", flush=True)


if __name__ == "__main__":
    main()
