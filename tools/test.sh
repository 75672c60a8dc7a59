#!/usr/bin/env bash
# Builds the tree and runs every test, headless, inside a private D-Bus
# session. Extra arguments go to ctest (for example: -L model).
#
#   ./tools/test.sh --sanitize [ctest arguments]
# builds a second tree, build-sanitize/, with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the suite there; a test fails at the
# first report either sanitizer gives.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--sanitize" ]; then
  shift
  export VANTOR_BUILD_DIR=${VANTOR_SANITIZE_BUILD_DIR:-build-sanitize}
  export VANTOR_CMAKE_OPTIONS="-DVANTOR_SANITIZE=ON"
  # Leak checks stay off: Qt and the system libraries keep allocations to the
  # end of the process on purpose, and reporting them would bury our own.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=0:detect_stack_use_after_return=0:strict_string_checks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:suppressions=$PWD/tools/sanitizer-suppressions.txt${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
fi

./tools/setup.sh
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- ctest --test-dir "${VANTOR_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
