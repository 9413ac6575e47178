#!/usr/bin/env bash
# Runs every fuzz target: first over its regression inputs (each once), then for SECONDS on
# a corpus grown from the committed seeds. Exits non-zero at the first finding.
#   run.sh BUILD-DIR SECONDS
set -euo pipefail
build="$(realpath "$1")"; seconds="$2"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$build/findings"
status=0
for target in "$build"/tests/fuzz/fuzz_*; do
  name="$(basename "$target")"; name="${name#fuzz_}"
  regressions=("$here/regressions/$name"/*)
  if [ -e "${regressions[0]}" ]; then
    "$target" -runs=1 "${regressions[@]}" >/dev/null 2>&1 || { echo "fuzz $name: a regression input fails again"; status=1; continue; }
  fi
  corpus="$build/corpus/$name"; mkdir -p "$corpus"
  [ -d "$here/seeds/$name" ] && cp -n "$here/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  log="$build/findings/$name.log"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/findings/$name-" "$corpus" >"$log" 2>&1; then
    echo "fuzz $name: clean, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, $(grep -o 'cov: [0-9]*' "$log" | tail -1)"
  else
    echo "fuzz $name: FINDING, see $log and $build/findings/$name-*"; status=1
  fi
done
exit $status
