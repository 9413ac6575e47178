# Sourced by the benchmark scripts that read an image through a loop device (they run as root).
# attach_loop VAR IMAGE [LOSETUP OPTIONS...]: attaches IMAGE read-only and sets VAR to the loop
# device; every device attached so is detached when the script exits.
bench_loops=()
trap 'for l in "${bench_loops[@]}"; do losetup -d "$l"; done' EXIT
attach_loop() {
  local var="$1" file="$2" dev
  shift 2
  dev=$(losetup --find --show --read-only "$@" "$file")
  bench_loops+=("$dev")
  printf -v "$var" '%s' "$dev"
}
