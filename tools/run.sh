#!/usr/bin/env bash
# Builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
exec "${VANTOR_BUILD_DIR:-build}/bin/vantor" "$@"
