#!/usr/bin/env bash
# FAT32 of 4,096-byte sectors on a 640 MiB MBR disk, at a used disk's size and shape
# (tests/bench/fat32-4k-disk.sh makes it once into BUILD/bench: 36 grown folders, about 2,500
# live files, files deleted and written over, a folder deleted), read as a 4Kn disk: through a
# read-only loop device of 4,096-byte sectors. Checks, each against the manifest of what was
# written and against The Sleuth Kit (mmls, fsstat, fls and icat with -b 4096):
#   (a) the disk as it is: probe; ls -r and ls --deleted -r against fls; save --all and
#       save --deleted --all byte for byte against the originals and against icat; find;
#   (b) the disk after a quick format (mkfs.fat again over the partition): the lost-data search
#       lists the lost folders under their first clusters, and save --lost --all brings back
#       the files of the folders byte-identical under their own paths;
#   (c) the disk whose partition entry was zeroed: find-drives finds the volume once (its
#       backup boot sector noted, no second drive), on the loop device and on the image file,
#       and the found drive lists every file; TestDisk's search on the loop device beside it.
# Prints what each check found, then a table of the times (wall and processor).
# Usage: tests/bench/big-fat32-4k.sh [BUILD] (default build). Runs as root (loop devices).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image fat32-4k-disk "about half a minute"
base="${image%.img}"
. "$here/bench-loop.sh"
attach_loop asis "$image" --sector-size 4096
attach_loop formatted "$base.formatted.img" --sector-size 4096
attach_loop noentry "$base.noentry.img" --sector-size 4096

PYTHONPATH="$here" python3 - "$build/tarvik-cli" "$image" "$asis" "$formatted" "$base.noentry.img" "$noentry" \
  "$base.manifest.json" "$base.originals" "$build/bench" <<'PY'
import collections, os, re, shutil, subprocess, sys
from bigimg_checks import *
cli, image, asis, formatted, noentry_img, noentry, manifest_path, originals, work = sys.argv[1:]
m = json.load(open(manifest_path))
g = m["geometry"]
live = {f["path"]: f for f in m["live"]}
kept = {d["path"]: d for d in m["deleted"] if not d["reused"]}
reused = {d["path"]: d for d in m["deleted"] if d["reused"]}
SHORT = re.compile(r"^[A-Z0-9_]{1,8}(\.[A-Z0-9]{1,3})?$")


def shown(path):
    """A deleted file's path as FAT keeps it: a name that has only its 8.3 entry lost its first
    character to the deletion mark, and is shown with "_" there (as fls shows it)."""
    folder, _, name = path.rpartition("/")
    return f"{folder}/_{name[1:]}" if SHORT.match(name) else path


kept = {shown(p): d for p, d in kept.items()}
reused = {shown(p): d for p, d in reused.items()}
tsk = ["-b", "4096", "-o", "256"]
print(f"fat32-4k-disk: {os.path.getsize(image) / 2**20:.0f} MiB disk of 4,096-byte sectors, FAT32 at sector 256, "
      f"{g['clusters']:,} clusters of {g['bytes_per_sector'] * g['sectors_per_cluster']} bytes; {len(live):,} live files "
      f"({sum(f['size'] for f in live.values()) / 2**20:.0f} MiB) in {len(m['folders'])} folders "
      f"(directories of {min(map(len, m['folder_clusters'].values()))} to {max(map(len, m['folder_clusters'].values()))} clusters); "
      f"{len(kept)} files deleted last ({sum(1 for p in kept if p.startswith(m['deleted_folder'] + '/'))} in the deleted folder), "
      f"{len(reused)} deleted earlier and written over")

print("\n(a) the disk as it is")
out = run("probe (loop device, 4 KiB sectors)", [cli, "probe", asis]).stdout.strip()
print(f"  probe: {out} -> {'ok' if 'FAT32' in out and 'BIG4KSECT' in out else 'WRONG'}")
out = run("probe (image file)", [cli, "probe", image]).stdout.strip()
print(f"  probe of the image file (its table counted in 512-byte sectors, as mmls without -b): {out}")
mm = run("mmls -b 4096", ["mmls", "-b", "4096", image]).stdout
print(f"  mmls -b 4096: {'FAT32 at 256' if '0000000256' in mm else 'NO PARTITION AT 256'}")
fs = run("fsstat -b 4096 -o 256", ["fsstat", *tsk, image]).stdout
print(f"  fsstat: {'FAT32' if 'File System Type: FAT32' in fs else 'NOT FAT32'}")

rows = json_lines(run("ls -r --json", [cli, "ls", asis, "-r", "--json"]).stdout)
ours = {(r["path"], r["size"]) for r in rows if r["kind"] == "file"}
peer = fls("fls -r -p -l", tsk + [image])
theirs = {(r["path"], r["size"]) for r in peer if r["kind"] == "r" and not r["deleted"]}
want = {(p, f["size"]) for p, f in live.items()}
print(f"  ls -r: {len(ours):,} files; as written {share(len(ours & want), len(want))}, not written {len(ours - want)}; "
      f"fls {len(theirs):,}, the same {len(ours & theirs):,}, only ours {len(ours - theirs)}, only fls {len(theirs - ours)}")

rows = json_lines(run("ls --deleted -r --json", [cli, "ls", asis, "--deleted", "-r", "--json"]).stdout)
ours_d = {r["path"]: r for r in rows if r["kind"] == "file" and r.get("deleted")}
theirs_d = {r["path"]: r for r in peer if r["kind"] == "r" and r["deleted"]}
print(f"  ls --deleted -r: {len(ours_d):,} deleted files; fls {len(theirs_d):,}; the same paths {len(set(ours_d) & set(theirs_d)):,}, "
      f"only ours {len(set(ours_d) - set(theirs_d))}, only fls {len(set(theirs_d) - set(ours_d))}; "
      f"files deleted last listed with their size {share(sum(1 for p, d in kept.items() if ours_d.get(p, {}).get('size') == d['size']), len(kept))}")

dest = scratch(work, "big-fat-")
run("save --all", [cli, "save", asis, "--all", "--out", f"{dest}/root", "--overwrite", "all"])
saved = md5_tree(f"{dest}/root")
print(f"  save --all: {len(saved):,} files, byte-identical to what was written {share(sum(1 for p, f in live.items() if saved.get(p) == f['md5']), len(live))}")
run("save --deleted --all", [cli, "save", asis, "--deleted", "--all", "--out", f"{dest}/deleted", "--overwrite", "all"])
saved = md5_tree(f"{dest}/deleted")
same = sum(1 for p, d in kept.items() if saved.get(p) == d["md5"])
stale = sum(1 for p, d in reused.items() if saved.get(p) == d["md5"])
inodes = {r["path"]: r["inode"] for r in peer if r["deleted"] and r["path"] in kept}
icat_same = sum(1 for p, i in inodes.items() if icat_md5(tsk + [image], i) == kept[p]["md5"])
print(f"  save --deleted --all: {len(saved):,} files; the files deleted last byte-identical {share(same, len(kept))} "
      f"(icat: {share(icat_same, len(kept))}); files deleted before others took their clusters, saved as they were: {stale} of {len(reused)}")
shutil.rmtree(dest)
for mask, ext in (("*.pdf", ".pdf"), ("*.TXT", ".txt")):
    hits = json_lines(run(f"find {mask}", [cli, "find", asis, mask, "--json"]).stdout)
    fls_hits = [r for r in peer if r["kind"] == "r" and r["path"].lower().endswith(ext)]
    print(f"  find {mask}: {len(hits)} hits ({sum(1 for h in hits if h.get('deleted'))} deleted); "
          f"fls names ending {ext}: {len(fls_hits)} ({sum(1 for r in fls_hits if r['deleted'])} deleted)")

print("\n(b) quick-formatted (mkfs.fat over the partition)")
fls_after = fls("fls -r -p -l (formatted)", tsk + [image.replace(".img", ".formatted.img")])
print(f"  fls after the format: {len(fls_after)} entries")
rows = json_lines(run("ls --lost -r --json", [cli, "ls", formatted, "--lost", "-r", "--json"]).stdout)
tops = {f"cluster {m['folder_clusters'][p][0]}": p for p in m["folders"] if "/" not in p}
lost_tops = {r["path"] for r in rows if r["kind"] == "folder" and "/" not in r["path"]}
found = {}  # manifest path -> size listed
for r in rows:
    if r["kind"] != "file" or "/" not in r["path"]: continue
    top, rest = r["path"].split("/", 1)
    if top in tops: found[f"{tops[top]}/{rest}"] = r["size"]
in_folders = {p: f for p, f in live.items() if "/" in p}
print(f"  ls --lost -r: {len(lost_tops)} lost folders at the top, {share(len(set(tops) & lost_tops), len(tops))} of the root's "
      f"folders under their first cluster; files of the folders listed under their own path with their size "
      f"{share(sum(1 for p, f in in_folders.items() if found.get(p) == f['size']), len(in_folders))}; "
      f"{sum(1 for r in rows if r['kind'] == 'file' and '/' not in r['path'])} lost files at the top")


def lost_save(extra):
    """save --lost --all (with extra): {manifest path: md5} of what it wrote below the lost
    folders that stand for the root's folders, and how many files it wrote in all."""
    dest = scratch(work, "big-fat-")
    run(" ".join(["save --lost", *extra, "--all"]), [cli, "save", formatted, "--lost", *extra, "--all", "--out", dest, "--overwrite", "all"])
    saved = md5_tree(dest)
    shutil.rmtree(dest)
    back = {}
    for p, h in saved.items():
        top, _, rest = p.partition("/")
        if top in tops and rest: back[f"{tops[top]}/{rest}"] = h
    return back, len(saved)


back, count = lost_save([])
print(f"  save --lost --all: {count:,} files; files of the folders byte-identical under their own path "
      f"{share(sum(1 for p, f in in_folders.items() if back.get(p) == f['md5']), len(in_folders))}")
back, _ = lost_save(["--deleted"])
print(f"  save --lost --deleted --all: the files deleted last byte-identical under their own path "
      f"{share(sum(1 for p, d in kept.items() if back.get(p) == d['md5']), len(kept))}")

print("\n(c) the partition entry zeroed")
mm = run("mmls -b 4096 (no entry)", ["mmls", "-b", "4096", noentry_img], ok=(0, 1)).stdout
print(f"  mmls -b 4096: {'no FAT32 partition' if 'FAT32' not in mm else 'a FAT32 partition (unexpected)'}")
for label, source in (("loop device", noentry), ("image file", noentry_img)):
    lines = json_lines(run(f"find-drives ({label})", [cli, "find-drives", source, "--json"]).stdout)
    drives = [l for l in lines if l["kind"] == "found_drive"]
    backups = [l for l in lines if l["kind"] == "backup_boot_sector"]
    at = [d for d in drives if d["start_sector"] == 2048 and d["label"] == "BIG4KSECT"]
    verdict = "ok" if len(drives) == 1 and at and len(backups) == 1 else "WRONG"
    print(f"  find-drives on the {label}: {len(drives)} drive(s) " +
          ", ".join(f"{d['found_by']} at {d['start_sector']} {d['fat_type']} '{d['label']}'" for d in drives) +
          f"; {len(backups)} backup boot sector(s) noted -> {verdict}")
    if at:
        rows = json_lines(run(f"ls --find-drives --drive {at[0]['index']} -r ({label})",
                              [cli, "ls", source, "--find-drives", "--drive", str(at[0]["index"]), "-r", "--json"]).stdout)
        files = {(r["path"], r["size"]) for r in rows if r["kind"] == "file"}
        print(f"    its files: as written {share(len(files & want), len(want))}")
if shutil.which("testdisk"):
    out = run("testdisk analyze,search (loop device)", ["testdisk", "/cmd", noentry, "analyze,search"], ok=range(-255, 256)).stdout
    print(f"  testdisk /cmd LOOP analyze,search: {'finds BIG4KSECT' if 'BIG4KSECT' in out else 'does not find BIG4KSECT'}")
print_times("fat32-4k-disk")
PY
