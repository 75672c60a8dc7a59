#!/usr/bin/env bash
# Builds the tree and runs every test, headless, inside a private D-Bus
# session. Extra arguments go to ctest (for example: -L model).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
export QT_QPA_PLATFORM=offscreen
exec dbus-run-session -- ctest --test-dir "${VANTOR_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@"
