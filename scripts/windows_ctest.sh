#!/usr/bin/env bash
# Runs the Windows ctest under wine: one persistent wineserver for the build tree's prefix,
# started before and stopped after the tests (also when they fail or are interrupted).
# test.sh runs this inside a single xvfb-run, so GUI and headless tests share one display.
#   scripts/windows_ctest.sh [extra ctest arguments...]
set -uo pipefail

source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"

trap zephyl_wine_stop EXIT
if ! zephyl_wine_start; then
    echo "could not start wine with the prefix $WINEPREFIX" >&2
    exit 3
fi
# Serial on purpose: editor tests move focus and capture on the shared display.
ctest --test-dir "$ZEPHYL_ROOT/build/windows" --output-on-failure "$@"
