#!/usr/bin/env bash
# Takes screenshots of the windows under Xvfb, for a person's eye: build/screenshots/*.png.
# Uses the test fixture images (an NTFS and a FAT volume) and a throw-away settings folder
# whose first run is already over, so no help page opens.
set -euo pipefail
build="$(realpath "${1:-build}")"
cd "$(dirname "$0")/.."
out="$build/screenshots"; mkdir -p "$out" "$build/fixtures"
for f in ntfs-empty-labelled fat16-plain ntfs-deleted-files fat16-browser disk-lost-fat32-partition fat16-quick-formatted; do
  [ -f "$build/fixtures/$f.img" ] || bash "tests/fixtures/$f.sh" "$build/fixtures/$f.img"
done
config="$(mktemp -d)"
trap 'rm -rf "$config"' EXIT
cat > "$config/registry.json" <<'JSON'
{"HKEY_CURRENT_USER": {"Software\\Tarvik\\General": {"IfFirstRun": {"type": "REG_SZ", "data": "1"}}}}
JSON
export TARVIK_CONFIG_DIR="$config" XDG_RUNTIME_DIR="$config"
shot() {  # shot NAME ARGS...: starts tarvik, waits, grabs the screen, ends it
  local name="$1"; shift
  xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
    "\"$build/tarvik\" $* & app=\$!; sleep 3; import -window root \"$out/$name.png\"; kill \$app" >/dev/null 2>&1
  echo "$out/$name.png"
}
shot ntfs-window "\"$build/fixtures/ntfs-empty-labelled.img\" \"$build/fixtures/fat16-plain.img\""

# Windows in states that need work first (a finished scan, an open FAT drive, a find under
# way) and the FAT browser's dialogs, drawn by the program itself on the Xvfb server.
cmake --build "$build" --target tarvik-screenshots >/dev/null
# The exFAT volume needs a loop device and a FUSE mount (root): its shots only where it can be made.
exfat=""
img="$build/fixtures/exfat-deleted.img"
[ -f "$img" ] || { bash tests/fixtures/exfat-deleted.sh "$img.part" >/dev/null 2>&1 && mv "$img.part" "$img"; } || true
[ -f "$img" ] && exfat="$img"
xvfb-run -a -s "-screen 0 1280x800x24" "$build/tarvik-screenshots" "$out" "$build/fixtures/ntfs-deleted-files.img" \
  "$build/fixtures/fat16-browser.img" "$build/fixtures/disk-lost-fat32-partition.img" \
  "$build/fixtures/fat16-quick-formatted.img" $exfat
