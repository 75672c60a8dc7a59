#!/usr/bin/env bash
# Runs every benchmark of the build once in smoke mode (the fewest
# repetitions), headless: CI fails when one hangs, crashes or reports an
# error. The figures are not looked at; bench/README.md says how to measure.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VANTOR_BUILD_DIR:-build}
shopt -s nullglob
benchmarks=("$build"/bin/bench_*)
if [ ${#benchmarks[@]} -eq 0 ]; then
  echo "bench-smoke: no benchmarks in $build/bin (Google Benchmark not installed?)"
  exit 0
fi
export QT_QPA_PLATFORM=offscreen VANTOR_BENCH_SMOKE=1
failed=0
for benchmark in "${benchmarks[@]}"; do
  name=$(basename "$benchmark")
  log=$(mktemp)
  start=$SECONDS
  status=0
  timeout --kill-after=10 "${VANTOR_BENCH_SMOKE_TIMEOUT:-300}" \
    dbus-run-session -- "$benchmark" --benchmark_color=false >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || grep -q "ERROR OCCURRED" "$log"; then
    echo "bench-smoke: $name FAILED (exit $status, $((SECONDS - start)) s)"
    cat "$log"
    failed=1
  else
    echo "bench-smoke: $name finished in $((SECONDS - start)) s"
  fi
  rm -f "$log"
done
exit "$failed"
