#!/usr/bin/env bash
# A lost NTFS volume at a used disk's size and shape: the 1 GiB disk of
# tests/bench/ntfs-lost-disk.sh (made once into BUILD/bench: an NTFS partition at sector 2048
# grown through ntfs-3g, about 3,400 live files in 36 folders, files deleted and written over,
# then a few files of every folder and one whole folder deleted). Checks, each against the
# originals kept aside and against The Sleuth Kit (fls, icat on the intact disk):
#   the intact disk: ntfs-scan lists the files deleted last (path and size) as fls -d does;
#     ntfs-recover --keep-folders brings them back byte-identical;
#   the partition entry zeroed, and the entry and the boot sector zeroed: find-drives finds
#     the volume once (by its boot sector, then by its backup in the last sector), with its
#     label; ntfs-scan --find-drives lists the same deleted files as on the intact disk;
#     ntfs-recover --find-drives --keep-folders writes them byte-identical to the originals;
#     fsstat at the volume's offset and TestDisk's search beside it.
# Prints what each check found, then a table of the times (wall and processor).
# Usage: tests/bench/big-ntfs-lost.sh [BUILD] (default build). Runs as root (the image is made
# through a loop device and an ntfs-3g mount).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
. "$here/bench-image.sh"
bench_image ntfs-lost-disk "about two minutes"
base="${image%.img}"

PYTHONPATH="$here" python3 - "$build/tarvik-cli" "$image" "$base.noentry.img" "$base.lost.img" \
  "$base.manifest.json" "$base.originals" "$build/bench" <<'PY'
import shutil, sys
from bigimg_checks import *
cli, image, noentry, lost, manifest_path, originals, work = sys.argv[1:]
m = json.load(open(manifest_path))
live = {f["path"]: f for f in m["live"]}
kept = {d["path"]: d for d in m["deleted"] if not d["reused"]}
reused = {d["path"]: d for d in m["deleted"] if d["reused"]}
print(f"ntfs-lost-disk: {os.path.getsize(image) / 2**30:.0f} GiB disk, NTFS at sector 2048; {len(live):,} live files "
      f"({sum(f['size'] for f in live.values()) / 2**20:.0f} MiB) in {len(m['folders'])} folders; {len(kept)} files deleted last "
      f"({sum(1 for p in kept if p.startswith(m['deleted_folder'] + '/'))} in the deleted folder), "
      f"{len(reused)} deleted earlier and written over")

peer = fls("fls -r -p -l -o 2048 (intact)", ["-o", "2048", image])
fls_deleted = {r["path"]: r for r in peer if r["kind"] == "r" and r["deleted"]}
icat_same = sum(1 for p, d in kept.items() if p in fls_deleted and icat_md5(["-o", "2048", image], fls_deleted[p]["inode"]) == d["md5"])
print(f"fls -d on the intact disk: {len(fls_deleted)} deleted files, {share(sum(1 for p in kept if p in fls_deleted), len(kept))} "
      f"of the files deleted last by path; icat byte-identical {share(icat_same, len(kept))}")

def scan_and_recover(label, source, extra):
    rows = json_lines(run(" ".join(["ntfs-scan", *extra, f"({label})"]), [cli, "ntfs-scan", source, *extra, "--json"]).stdout)
    by_path = {r["path"]: r for r in rows}
    listed = sum(1 for p, d in kept.items() if by_path.get(p, {}).get("size") == d["size"])
    same_fls = len(set(by_path) & set(fls_deleted))
    flagged = sum(1 for r in rows if not r["recoverable"])
    print(f"  ntfs-scan: {len(rows)} deleted files; the files deleted last with path and size {share(listed, len(kept))}; "
          f"the same paths as fls -d {same_fls} (only ours {len(set(by_path) - set(fls_deleted))}, only fls "
          f"{len(set(fls_deleted) - set(by_path))}); not recoverable {flagged}")
    dest = scratch(work, "big-ntfs-")
    run(" ".join(["ntfs-recover", *extra, "--keep-folders", f"({label})"]),
        [cli, "ntfs-recover", source, *extra, "--keep-folders", "--out", dest, "--overwrite", "all"])
    saved = md5_tree(dest)
    same = sum(1 for p, d in kept.items() if saved.get(p) == d["md5"])
    stale = sum(1 for p, d in reused.items() if saved.get(p) == d["md5"])
    print(f"  ntfs-recover --keep-folders: {len(saved)} files; byte-identical to the originals {share(same, len(kept))}; "
          f"files deleted before others took their clusters, saved as they were: {stale} of {len(reused)}")
    shutil.rmtree(dest)
    return {p: r["size"] for p, r in by_path.items()}

print("\nthe intact disk")
intact = scan_and_recover("intact", image, [])
for label, source, found_by in (("entry zeroed", noentry, "boot sector"), ("entry and boot sector zeroed", lost, "backup boot sector")):
    print(f"\nthe {label}")
    lines = json_lines(run(f"find-drives ({label})", [cli, "find-drives", source, "--json"]).stdout)
    ntfs = [l for l in lines if l["kind"] == "found_ntfs_volume"]
    others = [l for l in lines if l["kind"] != "found_ntfs_volume"]
    ok = len(ntfs) == 1 and ntfs[0]["start_sector"] == 2048 and ntfs[0]["label"] == "BIGNTFS" and ntfs[0]["found_by"] == found_by
    print(f"  find-drives: " + ", ".join(f"NTFS at {v['start_sector']} ({v['sector_count']:,} sectors) '{v['label']}' by {v['found_by']}" for v in ntfs)
          + f"; {len(others)} other row(s) -> {'ok' if ok and not others else 'WRONG'}")
    here_rows = scan_and_recover(label, source, ["--find-drives"])
    print(f"  the same list as on the intact disk: {'yes' if here_rows == intact else 'NO'}")
    fs_out = run(f"fsstat -o 2048 ({label})", ["fsstat", "-o", "2048", source], ok=range(-255, 256))
    print(f"  fsstat -o 2048: {'reads NTFS' if 'NTFS' in fs_out.stdout else 'cannot read it: ' + fs_out.stderr.strip().splitlines()[0] if fs_out.stderr.strip() else 'nothing'}")
    if shutil.which("testdisk"):
        out = run(f"testdisk analyze,search ({label})", ["testdisk", "/cmd", source, "analyze,search"], ok=range(-255, 256)).stdout
        print(f"  testdisk /cmd analyze,search: {'finds BIGNTFS' if 'BIGNTFS' in out else 'does not find BIGNTFS'}")
print_times("ntfs-lost-disk")
PY
