#!/usr/bin/env bash
# exFAT at a used card's size and shape: the 1 GiB disk of tests/bench/exfat-disk.sh (made once
# into BUILD/bench: an exFAT partition at sector 2048 of 4 KiB clusters grown through
# exfat-fuse, about 3,400 live files in 36 folders, files deleted and written over, then a few
# files of every folder and one whole folder deleted). Checks, each against the originals kept
# aside and against The Sleuth Kit (fls and icat with -o 2048):
#   as it is: probe; ls -r and ls --deleted -r against fls; save --all and save --deleted --all
#     byte for byte against the originals and against icat; find;
#   the main boot region zeroed: probe, ls -r and save --all read the volume from the backup
#     region as before;
#   the partition entry zeroed: find-drives finds the volume once (its backup boot sector
#     noted), and the found drive lists every file and saves the deleted ones as before.
# Prints what each check found, then a table of the times (wall and processor).
# Usage: tests/bench/big-exfat.sh [BUILD] (default build). Runs as root (the image is made
# through a loop device and an exfat-fuse mount).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image exfat-disk "about a minute"
base="${image%.img}"

PYTHONPATH="$here" python3 - "$build/tarvik-cli" "$image" "$base.noboot.img" "$base.noentry.img" \
  "$base.manifest.json" "$build/bench" <<'PY'
import shutil, sys
from bigimg_checks import *
cli, image, noboot, noentry, manifest_path, work = sys.argv[1:]
m = json.load(open(manifest_path))
live = {f["path"]: f for f in m["live"]}
kept = {d["path"]: d for d in m["deleted"] if not d["reused"]}
reused = {d["path"]: d for d in m["deleted"] if d["reused"]}
want = {(p, f["size"]) for p, f in live.items()}
tsk = ["-o", "2048"]
print(f"exfat-disk: {os.path.getsize(image) / 2**30:.0f} GiB disk, exFAT at sector 2048 (4 KiB clusters); {len(live):,} live files "
      f"({sum(f['size'] for f in live.values()) / 2**20:.0f} MiB) in {len(m['folders'])} folders; {len(kept)} files deleted last "
      f"({sum(1 for p in kept if p.startswith(m['deleted_folder'] + '/'))} in the deleted folder), "
      f"{len(reused)} deleted earlier and written over")
peer = fls("fls -r -p -l -o 2048", tsk + [image])
fls_live = {(r["path"], r["size"]) for r in peer if r["kind"] == "r" and not r["deleted"]}
fls_deleted = {r["path"]: r for r in peer if r["kind"] == "r" and r["deleted"]}
icat_same = sum(1 for p, d in kept.items() if p in fls_deleted and icat_md5(tsk + [image], fls_deleted[p]["inode"]) == d["md5"])
print(f"fls: {len(fls_live):,} live files, {len(fls_deleted)} deleted; icat of the files deleted last byte-identical {share(icat_same, len(kept))}")


def check(label, source, extra):
    print(f"\n{label}")
    if not extra:  # probe reads what the source lists; a found drive is not among it
        out = run(f"probe ({label})", [cli, "probe", source]).stdout.strip()
        print(f"  probe: {out}")
    rows = json_lines(run(f"ls -r ({label})", [cli, "ls", source, *extra, "-r", "--json"]).stdout)
    ours = {(r["path"], r["size"]) for r in rows if r["kind"] == "file"}
    print(f"  ls -r: {len(ours):,} files; as written {share(len(ours & want), len(want))}, not written {len(ours - want)}; "
          f"the same as fls {len(ours & fls_live):,}, only ours {len(ours - fls_live)}, only fls {len(fls_live - ours)}")
    rows = json_lines(run(f"ls --deleted -r ({label})", [cli, "ls", source, *extra, "--deleted", "-r", "--json"]).stdout)
    ours_d = {r["path"]: r for r in rows if r["kind"] == "file" and r.get("deleted")}
    print(f"  ls --deleted -r: {len(ours_d)} deleted files; the same paths as fls {len(set(ours_d) & set(fls_deleted))}, "
          f"only ours {len(set(ours_d) - set(fls_deleted))}, only fls {len(set(fls_deleted) - set(ours_d))}; the files deleted "
          f"last with their size {share(sum(1 for p, d in kept.items() if ours_d.get(p, {}).get('size') == d['size']), len(kept))}")
    dest = scratch(work, "big-exfat-")
    run(f"save --all ({label})", [cli, "save", source, *extra, "--all", "--out", f"{dest}/root", "--overwrite", "all"])
    saved = md5_tree(f"{dest}/root")
    print(f"  save --all: {len(saved):,} files, byte-identical {share(sum(1 for p, f in live.items() if saved.get(p) == f['md5']), len(live))}")
    run(f"save --deleted --all ({label})", [cli, "save", source, *extra, "--deleted", "--all", "--out", f"{dest}/deleted", "--overwrite", "all"])
    saved = md5_tree(f"{dest}/deleted")
    stale = sum(1 for p, d in reused.items() if saved.get(p) == d["md5"])
    print(f"  save --deleted --all: {len(saved)} files; the files deleted last byte-identical "
          f"{share(sum(1 for p, d in kept.items() if saved.get(p) == d['md5']), len(kept))}; files deleted before others "
          f"took their clusters, saved as they were: {stale} of {len(reused)}")
    shutil.rmtree(dest)


check("as it is", image, [])
hits = json_lines(run("find *.pdf", [cli, "find", image, "*.pdf", "--json"]).stdout)
fls_hits = [r for r in peer if r["kind"] == "r" and r["path"].lower().endswith(".pdf")]
print(f"  find *.pdf: {len(hits)} hits ({sum(1 for h in hits if h.get('deleted'))} deleted); fls names ending .pdf: "
      f"{len(fls_hits)} ({sum(1 for r in fls_hits if r['deleted'])} deleted)")
check("the main boot region zeroed", noboot, [])
print("\nthe partition entry zeroed")
lines = json_lines(run("find-drives (entry zeroed)", [cli, "find-drives", noentry, "--json"]).stdout)
drives = [l for l in lines if l["kind"] == "found_drive"]
backups = [l for l in lines if l["kind"] == "backup_boot_sector"]
ok = len(drives) == 1 and drives[0]["start_sector"] == 2048 and drives[0]["fat_type"] == "exFAT" and drives[0]["label"] == "BIGEXFAT"
print("  find-drives: " + ", ".join(f"{d['fat_type']} at {d['start_sector']} ({d['sector_count']:,} sectors) '{d['label']}' "
                                    f"by {d['found_by']}, opened {d['opened']}" for d in drives)
      + f"; {len(backups)} backup boot sector(s) noted -> {'ok' if ok and len(backups) == 1 else 'WRONG'}")
if drives:
    check("the found drive", noentry, ["--find-drives", "--drive", str(drives[0]["index"])])
print_times("exfat-disk")
PY
