# Sourced by the NTFS benchmark image scripts after ../fixtures/common.sh:
# ntfs_bench_volume SIZE [MKNTFS OPTION...] makes $out a new NTFS volume of SIZE with mkntfs
# and mounts it through ntfs-3g at $mnt, which is unmounted and removed on exit.
ntfs_bench_volume() {
  need mkntfs ntfs-3g python3
  need_root_fuse
  local size="$1"; shift
  mnt="$(mktemp -d)"
  trap ntfs_mount_cleanup EXIT
  rm -f "$out"; truncate -s "$size" "$out"
  mkntfs -F -Q -q "$@" "$out" >/dev/null 2>&1
  ntfs-3g -o no_def_opts,silent,big_writes "$out" "$mnt"
}
