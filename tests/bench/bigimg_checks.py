"""Helpers of the large-image benchmarks (big-*.sh): running a program with its time, reading
The Sleuth Kit's listings, hashing what a save wrote, and the closing table of times."""
import hashlib, json, os, re, resource, shutil, subprocess, sys, tempfile, time

times = []  # (what, wall seconds, processor seconds, exit code)


def run(what, args, ok=(0, 1), text=True):
    """Runs args; notes its wall and processor time (user + sys of the child) under `what`.
    Returns the completed process; stops the benchmark when its exit code is not in ok."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    r = subprocess.run(args, capture_output=True, stdin=subprocess.DEVNULL, **({"text": True, "errors": "replace"} if text else {}))
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    times.append((what, wall, cpu, r.returncode))
    if r.returncode not in ok:
        err = r.stderr if text else r.stderr.decode(errors="replace")
        sys.exit(f"{what}: exit {r.returncode}: {' '.join(map(str, args))}\n{err[-2000:]}")
    return r


def json_lines(out):
    return [json.loads(line) for line in out.splitlines() if line.strip().startswith("{")]


def md5_bytes(data): return hashlib.md5(data).hexdigest()


def md5_file(path):
    h = hashlib.md5()
    with open(path, "rb") as fh:
        while chunk := fh.read(1 << 20): h.update(chunk)
    return h.hexdigest()


def md5_tree(top):
    """{path below top: md5} of every file a save wrote."""
    out = {}
    for base, _dirs, names in os.walk(top):
        for name in names:
            p = os.path.join(base, name)
            out[os.path.relpath(p, top)] = md5_file(p)
    return out


def scratch(work, prefix):
    return tempfile.mkdtemp(dir=work, prefix=prefix)


FLS_LINE = re.compile(r"^(\S)/(\S)\s+(\*\s+)?([0-9-]+)(?:\([^)]*\))?(?:\s+\(realloc\))?:\t(.*)$")


def fls(what, args):
    """fls -r -p -l ARGS: [{kind, deleted, inode, path, size}] of files and folders (no virtual
    $ entries, no volume labels). `kind` is the name's type letter (r, d)."""
    r = run(what, ["fls", "-r", "-p", "-l", *args])
    rows = []
    for line in r.stdout.splitlines():
        m = FLS_LINE.match(line)
        if not m: continue
        rest = m.group(5).split("\t")
        path = rest[0]
        if "(Volume Label Entry)" in path or path.startswith("$") or "/$" in path: continue
        size = int(rest[5]) if len(rest) > 5 and rest[5].isdigit() else None
        rows.append({"kind": m.group(1) if m.group(1) != "-" else m.group(2), "deleted": bool(m.group(3)),
                     "inode": m.group(4), "path": path, "size": size})
    return rows


icat_count = [0]


def icat_md5(args, inode):
    """icat's bytes of one inode, timed together under one row per benchmark."""
    icat_count[0] += 1
    r = run("icat", ["icat", *args, inode], ok=range(-255, 256), text=False)
    if times[-1][0].startswith("icat") and len(times) > 1 and times[-2][0].startswith("icat"):
        last, prev = times.pop(), times.pop()
        times.append((f"icat ({icat_count[0]} files)", prev[1] + last[1], prev[2] + last[2], max(prev[3], last[3])))
    else:
        times[-1] = (f"icat ({icat_count[0]} files)", *times[-1][1:])
    return md5_bytes(r.stdout) if r.returncode == 0 else None


def share(n, of):
    return f"{n:,} of {of:,} ({100 * n / of:.1f}%)" if of else f"{n:,} of 0"


def print_times(title):
    print(f"\n{title}: times (wall and processor = user + sys, seconds)")
    print(f"  {'step':58} {'wall s':>8} {'cpu s':>8} {'exit':>5}")
    for what, wall, cpu, code in times:
        print(f"  {what:58} {wall:8.2f} {cpu:8.2f} {code:5}")
