"""Grows a folder tree on a volume the way a used disk grows, for the large-image benchmarks.

Writes through one of two back ends: `mtools IMAGE@@OFFSET` (mmd, mcopy, mdel) or `dir MOUNT`
(a mounted file system: exfat-fuse, ntfs-3g). The tree: TOPS folders in the root, three below
each, some a level deeper. Three rounds fill it: every folder gets files; then in every folder
a few files are deleted and more written, so the new files take the freed clusters (the
deleted entries then point at reused clusters) and each directory grows past its first
cluster; then two folders of three grow again, and the first gets 300 small files more. Last, the files to recover: a few files of
every folder deleted, and one whole folder with its content (its files keep their entries
where the file system leaves them). Names are long, of mixed lengths, a few with accents;
sizes from 600 bytes to 256 KiB (log-uniform), a few of 1 to 8 MiB and a few of 16 MiB or more.
Content: random bytes or text, the same every run (one seed).

Writes MANIFEST (JSON): live [{path, size, md5}], deleted [{path, size, md5, reused}] where
reused says the file was deleted in the middle round (its clusters were written over after),
folders [paths], deleted_folder (path). The bytes of the files deleted last (reused false) are
kept in ORIGINALS/<path> for comparison with what the programs bring back.

Usage: python3 grow_tree.py BACKEND TARGET MANIFEST ORIGINALS [--tops N] [--data-mib M]
"""
import argparse, hashlib, json, math, os, random, shutil, subprocess, sys

parser = argparse.ArgumentParser()
parser.add_argument("backend", choices=("mtools", "dir"))
parser.add_argument("target")
parser.add_argument("manifest")
parser.add_argument("originals")
parser.add_argument("--tops", type=int, default=8)
parser.add_argument("--data-mib", type=int, default=300, help="about how much to leave written")
parser.add_argument("--short-names", action="store_true", help="8.3-safe names only")
args = parser.parse_args()

rng = random.Random(4096)
WORDS = ("holiday notes garden letter budget report summer winter draft final copy list plan recipe "
         "minutes invoice travel family school music photo old new scan backup project meeting lake "
         "house birthday wedding trip city beach mountain spring autumn tax bank car insurance").split()
ACCENTED = ["café", "Müller", "año", "résumé", "Ærø", "naïve"]
staging = os.path.join(os.path.dirname(os.path.abspath(args.manifest)), "grow-staging")
shutil.rmtree(staging, ignore_errors=True)
os.makedirs(staging)


def words(n): return " ".join(rng.choice(WORDS) for _ in range(n))


def content(n):
    if rng.random() < 0.3:
        out = bytearray()
        while len(out) < n: out += (words(rng.randint(5, 14)).capitalize() + ".\n").encode()
        return bytes(out[:n])
    return rng.randbytes(n)


def size(big_budget):
    r = rng.random()
    if r < 0.004 and big_budget[0] > 0:
        big_budget[0] -= 1
        return rng.randint(16 << 20, 24 << 20)
    if r < 0.02: return rng.randint(1 << 20, 8 << 20)
    return int(math.exp(rng.uniform(math.log(600), math.log(256 << 10))))


counter = [0]


def name(short=False):
    counter[0] += 1
    ext = rng.choice([".jpg", ".txt", ".pdf", ".bin", ".dat", ".doc", ".csv", ""])
    if short or args.short_names or rng.random() < 0.1:
        return f"F{counter[0]:06d}{(ext or '.bin').upper()}"
    base = words(rng.randint(1, 8)).capitalize()
    if rng.random() < 0.05: base = rng.choice(ACCENTED) + " " + base
    return base[:rng.randint(3, 52)].rstrip() + f" {counter[0]}{ext}"


# --- The back ends -----------------------------------------------------------------------
def run(cmd): subprocess.run(cmd, check=True)


def mkdir(folder):
    if args.backend == "mtools": run(["mmd", "-i", args.target, f"::{folder}"])
    else: os.makedirs(os.path.join(args.target, folder))


def write(folder, files):
    """files: [(name, bytes)], written into folder in one go."""
    if args.backend == "mtools":
        batch = os.path.join(staging, "batch")
        shutil.rmtree(batch, ignore_errors=True); os.makedirs(batch)
        paths = []
        for n, data in files:
            with open(os.path.join(batch, n), "wb") as f: f.write(data)
            paths.append(os.path.join(batch, n))
        run(["mcopy", "-i", args.target, "-D", "o", *paths, f"::{folder}/"])
    else:
        for n, data in files:
            with open(os.path.join(args.target, folder, n), "wb") as f: f.write(data)


def remove(paths):
    if args.backend == "mtools": run(["mdel", "-i", args.target, *[f"::{p}" for p in paths]])
    else:
        for p in paths: os.remove(os.path.join(args.target, p))


def remove_folder(folder):
    if args.backend == "mtools": run(["mdeltree", "-i", args.target, f"::{folder}"])
    else: shutil.rmtree(os.path.join(args.target, folder))


def sync():
    if args.backend == "dir": os.sync()


# --- The growth --------------------------------------------------------------------------
live = {}      # path -> (size, md5)
deleted = []   # {path, size, md5, reused}
kept = {}      # path -> bytes of the files deleted last
budget = [max(args.data_mib * 2 // 300, 1)]  # files of 16 MiB or more


def fill(folder, count, small=False):
    files = []
    for _ in range(count):
        data = content(rng.randint(600, 8 << 10) if small else size(budget))
        n = name()
        files.append((n, data))
        live[f"{folder}/{n}"] = (len(data), hashlib.md5(data).hexdigest())
    write(folder, files)


def delete(folder, count, reused):
    inside = sorted(p for p in live if p.rsplit("/", 1)[0] == folder)
    gone = rng.sample(inside, min(count, len(inside)))
    remove(gone)
    for p in gone:
        s, m = live.pop(p)
        deleted.append({"path": p, "size": s, "md5": m, "reused": reused})
    return gone


folders = []
for i in range(args.tops):
    top = words(rng.randint(1, 3)).title() + f" {2010 + i}"
    if args.short_names: top = f"TOP{i:02d}"
    folders.append(top)
    for j in range(3):
        sub = f"{top}/{words(rng.randint(1, 4)).capitalize()} {j + 1}"
        if args.short_names: sub = f"{top}/SUB{j}"
        folders.append(sub)
        if (i * 3 + j) % 5 == 2: folders.append(f"{sub}/{words(2).capitalize()} deep" if not args.short_names else f"{sub}/DEEP")

# About 120 KiB a file on average, 2.3 rounds of files per folder.
count_per_folder = max(int(args.data_mib * 1024 / (120 * 2.3 * len(folders))), 6)
for f in folders:                       # round one
    mkdir(f)
    fill(f, count_per_folder)
sync()
for f in folders:                       # round two: freed clusters taken by new files
    delete(f, rng.randint(3, 6), reused=True)
    fill(f, count_per_folder)
sync()
for k, f in enumerate(folders):         # round three
    if k % 3 != 2: fill(f, count_per_folder // 2)
fill(folders[0], 300, small=True)       # one wide folder: its directory takes many clusters
sync()

# The files to recover: their originals kept aside before they go.
victim = folders[-1] if "/" in folders[-1] else folders[-2]
victims = [p for p in live if p.rsplit("/", 1)[0] == victim]
last = []
for f in folders:
    if f == victim or f.startswith(victim + "/"): continue
    inside = sorted(p for p in live if p.rsplit("/", 1)[0] == f)
    last += rng.sample(inside, min(rng.randint(2, 4), len(inside)))


def keep(p):
    dest = os.path.join(args.originals, p)
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    if args.backend == "mtools": run(["mcopy", "-n", "-i", args.target, f"::{p}", dest])
    else: shutil.copyfile(os.path.join(args.target, p), dest)
    with open(dest, "rb") as fh:
        if hashlib.md5(fh.read()).hexdigest() != live[p][1]: sys.exit(f"{p}: read back differs from what was written")


shutil.rmtree(args.originals, ignore_errors=True)
for p in last + victims: keep(p)
remove(last)
for p in last:
    s, m = live.pop(p)
    deleted.append({"path": p, "size": s, "md5": m, "reused": False})
remove_folder(victim)
for p in victims:
    s, m = live.pop(p)
    deleted.append({"path": p, "size": s, "md5": m, "reused": False})
sync()
shutil.rmtree(staging, ignore_errors=True)

json.dump({"live": [{"path": p, "size": s, "md5": m} for p, (s, m) in sorted(live.items())],
           "deleted": deleted, "folders": [f for f in folders if f != victim and not f.startswith(victim + "/")],
           "deleted_folder": victim}, open(args.manifest, "w"), indent=1, ensure_ascii=False)
print(f"{len(live)} live files ({sum(s for s, _ in live.values()) / 2**20:.0f} MiB) in {len(folders) - 1} folders; "
      f"{len(deleted)} deleted ({sum(1 for d in deleted if not d['reused'])} kept aside, "
      f"{len(victims)} of them in the deleted folder {victim})")
