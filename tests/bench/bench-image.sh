# Sourced by the benchmark scripts once `here` (this folder) and `build` are set.
# bench_image NAME TAKES: sets `image` to BUILD/bench/NAME.img, made by tests/bench/NAME.sh
# when it is missing or older than that script (TAKES says how long, for the message).
bench_image() {
  local name="$1" takes="$2"
  image="$build/bench/$name.img"
  mkdir -p "$build/bench"
  if [ ! -e "$image" ] || [ "$image" -ot "$here/$name.sh" ]; then
    echo "bench: making $image ($takes)" >&2
    bash "$here/$name.sh" "$image.part" >"$build/bench/$name.log" 2>&1 || {
      local code=$?; cat "$build/bench/$name.log" >&2; exit $code; }
    mv "$image.part" "$image"
  fi
}
