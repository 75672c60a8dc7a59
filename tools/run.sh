#!/usr/bin/env bash
# Builds the program and starts it on the simulated bench: vantor-simbench
# serves the simulated AC switch and AC source on pseudo-terminals, with a
# settings directory of its own under the build folder (the user's settings
# are never touched), and ends when the program ends.
#   tools/run.sh           the program on the simulated bench
#   tools/run.sh --live    the program on the real instruments and the
#                          user's own settings directory
# Further arguments go to the program.
set -euo pipefail
# A relative VANTOR_HOME names a folder in the one run.sh was started in, not
# in the source tree it changes to.
if [ -n "${VANTOR_HOME:-}" ] && [ "${VANTOR_HOME#/}" = "$VANTOR_HOME" ]; then
  export VANTOR_HOME="$PWD/$VANTOR_HOME"
fi
cd "$(dirname "$0")/.."
build_dir=${VANTOR_BUILD_DIR:-build}
bin="$build_dir/bin"

# Only what runs is built: the program (with the driver library and the data
# files it loads beside it) and, for the simulated bench, vantor-simbench.
# tools/test.sh builds the tests and benchmarks.
if [ "${1:-}" = "--live" ]; then
  shift
  ./tools/setup.sh vantor
  exec "$bin/vantor" "$@"
fi
./tools/setup.sh vantor vantor-simbench

home="$(cd "$build_dir" && pwd)/simbench-home"
mkdir -p "$home"
# The shipped files, refreshed where data/ holds a newer one.
for file in data/*; do
  [ -f "$file" ] || continue
  target="$home/$(basename "$file")"
  if [ ! -e "$target" ] || [ "$file" -nt "$target" ]; then
    cp "$file" "$target"
  fi
done
export VANTOR_HOME="$home"
# The simulated bench never reaches a GPIB board, whatever is installed.
export VANTOR_GPIB_LIBRARY=none

log="$home/simbench.log"
: > "$log"
"$bin/vantor-simbench" > "$log" 2>&1 &
simbench=$!
trap 'kill "$simbench" 2>/dev/null || true; wait "$simbench" 2>/dev/null || true' EXIT

# The simulator is ready once it has written the port map.
for _ in $(seq 1 100); do
  grep -q "ready" "$log" && break
  if ! kill -0 "$simbench" 2>/dev/null; then
    cat "$log" >&2
    echo "run.sh: the simulated bench did not start" >&2
    exit 1
  fi
  sleep 0.1
done
cat "$log"

status=0
"$bin/vantor" "$@" || status=$?
exit "$status"
