#!/usr/bin/env bash
# Makes OUT.img: a 640 MiB disk of 4,096-byte sectors (as a 4Kn disk holds it) whose MBR, written
# by sfdisk through a loop device with that sector size, names one FAT32 partition at sector
# 256 (byte 1 MiB), made by mkfs.fat -S 4096 (4 KiB clusters) and grown by grow_tree.py through
# mtools: about 300 MiB of files of many sizes in 36 folders whose directories take several
# clusters, files deleted and others written over their clusters, then a few files of every
# folder and one whole folder deleted. Beside it (OUT without ".part" and ".img"):
#   OUT.formatted.img  the disk after a quick format: mkfs.fat again over the partition, through
#                      a 4,096-byte-sector loop device, the same geometry (checked)
#   OUT.noentry.img    the disk with its partition entry zeroed
#   OUT.manifest.json  grow_tree.py's manifest, and the volume's geometry and folder clusters
#   OUT.originals/     the files deleted last, as they were
# Usage: tests/bench/fat32-4k-disk.sh OUT.img (tests/bench/big-fat32-4k.sh makes it once).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$1"
base="${out%.part}"; base="${base%.img}"
. "$here/../fixtures/fat-tree.sh"
for tool in mkfs.fat mcopy mmd mdel mdeltree sfdisk losetup python3; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
export MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=1700000000
loop=""
vol="$base.volume"
trap 'rm -f "$vol"; [ -z "$loop" ] || losetup -d "$loop"' EXIT
rm -f "$out" "$vol"
mib=640
start=256                                  # in 4,096-byte sectors: byte 1 MiB
blocks=$(( (mib - 1) * 1024 ))             # the partition, in KiB
mkfs_args=(-S 4096 -s 1 -F 32 -h "$start" -i 4B4E5446 -n BIG4KSECT)
mkfs.fat -C "${mkfs_args[@]}" "$vol" "$blocks" >/dev/null
python3 "$here/grow_tree.py" mtools "$vol" "$base.manifest.json" "$base.originals" --tops 8 --data-mib 300
fat_tree "$vol" > "$base.tree.json"

truncate -s "${mib}M" "$out"
loop=$(losetup --find --show --sector-size 4096 "$out")
printf 'label: dos\nstart=%d, type=c\n' "$start" | sfdisk --quiet "$loop"
losetup -d "$loop"; loop=""
dd if="$vol" of="$out" bs=1M seek=1 conv=notrunc,sparse status=none
rm -f "$vol"

cp --sparse=always "$out" "$base.noentry.img"
dd if=/dev/zero of="$base.noentry.img" bs=1 seek=446 count=16 conv=notrunc status=none

cp --sparse=always "$out" "$base.formatted.img"
loop=$(losetup --find --show --sector-size 4096 --offset $((start * 4096)) --sizelimit $((blocks * 1024)) "$base.formatted.img")
mkfs.fat "${mkfs_args[@]}" "$loop" >/dev/null
losetup -d "$loop"; loop=""
dd if="$base.formatted.img" of="$vol" bs=1M skip=1 count=$((mib - 1)) status=none
fat_tree "$vol" > "$base.after.json"
rm -f "$vol"

python3 - "$base" <<'PY'
import collections, json, sys
base = sys.argv[1]
tree, after = json.load(open(f"{base}.tree.json")), json.load(open(f"{base}.after.json"))
manifest = json.load(open(f"{base}.manifest.json"))
if after["geometry"] != tree["geometry"]: sys.exit(f"the format changed the geometry: {tree['geometry']} -> {after['geometry']}")
read = {f["path"]: f for f in tree["files"]}
bad = [f["path"] for f in manifest["live"] if read.get(f["path"], {}).get("md5") != f["md5"]]
if bad or len(read) != len(manifest["live"]): sys.exit(f"the volume's files differ from those written: {bad[:5]}")
manifest["geometry"] = tree["geometry"]
manifest["folder_clusters"] = {f["path"]: f["clusters"] for f in tree["folders"]}
json.dump(manifest, open(f"{base}.manifest.json", "w"), indent=1, ensure_ascii=False)
spans = collections.Counter(len(f["clusters"]) for f in tree["folders"] if f["path"])
print(f"geometry {tree['geometry']}; folders by directory clusters {dict(sorted(spans.items()))}; "
      f"{sum(1 for f in tree['files'] if f['pieces'] > 1)} files in pieces")
PY
rm -f "$base.tree.json" "$base.after.json"
