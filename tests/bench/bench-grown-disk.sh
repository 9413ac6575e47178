# Sourced by the image makers that grow a volume through a mounted file system (exfat-disk.sh,
# ntfs-lost-disk.sh; as root). grown_disk OUT BASE TYPE MKFS MOUNT: makes OUT a 1 GiB disk whose
# MBR (sfdisk) names one partition of TYPE at sector 2048, formats it through a loop device
# (MKFS DEVICE), mounts it (MOUNT DEVICE FOLDER) and grows it with grow_tree.py (about 400 MiB,
# BASE.manifest.json and BASE.originals/ beside), then unmounts and detaches what it made, on
# failure too. MKFS and MOUNT are commands with their options, given as one word each; a missing
# tool (theirs, sfdisk, losetup, python3) ends the script before anything is made.
grown_disk() {
  local out="$1" base="$2" type="$3" mkfs="$4" mount="$5"
  local sectors=$(( 1024 * 2048 - 2048 )) tool
  for tool in "${mkfs%% *}" "${mount%% *}" sfdisk losetup python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
  done
  # Globals, so that the trap still sees them when a failure ends the script in here.
  grown_mnt="$base.mnt" grown_loop=""
  trap 'mountpoint -q "$grown_mnt" && umount "$grown_mnt"; [ -z "$grown_loop" ] || losetup -d "$grown_loop"; rmdir "$grown_mnt" 2>/dev/null || true' EXIT
  rm -f "$out"
  truncate -s 1G "$out"
  printf 'label: dos\nstart=2048, type=%s\n' "$type" | sfdisk --quiet "$out"
  grown_loop=$(losetup --find --show --offset $((2048 * 512)) --sizelimit $((sectors * 512)) "$out")
  $mkfs "$grown_loop" >/dev/null
  mkdir -p "$grown_mnt"
  $mount "$grown_loop" "$grown_mnt"
  python3 "$here/grow_tree.py" dir "$grown_mnt" "$base.manifest.json" "$base.originals" --tops 8 --data-mib 400
  umount "$grown_mnt"
  losetup -d "$grown_loop"; grown_loop=""
  rmdir "$grown_mnt"
  trap - EXIT
}
