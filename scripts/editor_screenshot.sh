#!/usr/bin/env bash
# Opens the editor of the real DLL under wine in a virtual display, captures one frame and saves
# it as build/artifacts/editor.png. run.sh calls it inside xvfb-run.
set -uo pipefail

source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"

# A picture left by an earlier run must not pass for this one.
rm -f "$ZEPHYL_ROOT/build/artifacts/editor.png"
trap zephyl_wine_stop EXIT
zephyl_wine_start || exit 1
"$ZEPHYL_ROOT/tests/win/wine_run.sh" "$ZEPHYL_ROOT/build/windows/tests/win/editor_test.exe" \
    --gtest_filter=EditorWindowTest.CapturedFrameShowsTheLayoutWithLiveValues >/dev/null
