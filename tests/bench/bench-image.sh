# Sourced by the benchmark scripts once `here` (this folder) and `build` are set.
# bench_image NAME TAKES: sets `image` to BUILD/bench/NAME.img, made by tests/bench/NAME.sh
# when it is missing or older than that script or a helper it names (TAKES says how long).
bench_image() {
  local name="$1" takes="$2"
  image="$build/bench/$name.img"
  mkdir -p "$build/bench"
  local stale=0 helper
  [ -e "$image" ] && [ ! "$image" -ot "$here/$name.sh" ] || stale=1
  # The helpers that a maker sources or runs count as part of it.
  for helper in "$here"/*.py "$here"/bench-*.sh; do
    grep -q "$(basename "$helper")" "$here/$name.sh" && [ "$image" -ot "$helper" ] && stale=1
  done
  if [ "$stale" = 1 ]; then
    echo "bench: making $image ($takes)" >&2
    bash "$here/$name.sh" "$image.part" >"$build/bench/$name.log" 2>&1 || {
      local code=$?; cat "$build/bench/$name.log" >&2; exit $code; }
    mv "$image.part" "$image"
  fi
}
