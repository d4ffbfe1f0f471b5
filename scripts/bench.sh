#!/usr/bin/env bash
# The engine benchmark on both builds: the native one, then the Windows cross build of the same
# cases under wine, where the shipped DLL's code runs. Extra arguments go to both runs (e.g.
# --benchmark_filter=EveryFactoryProgram).
#   scripts/bench.sh [arguments...]
set -uo pipefail

source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/common.sh"

zephyl_install_packages || exit $?
cd "$ZEPHYL_ROOT" || exit 1
cmake --preset native >/dev/null && cmake --build build/native --target engine_bench -j"$ZEPHYL_JOBS" || exit 1
cmake --preset windows >/dev/null && cmake --build build/windows --target engine_bench -j"$ZEPHYL_JOBS" || exit 1

zephyl_log "Native engine benchmark"
build/native/bench/engine_bench "$@" || exit 1

zephyl_log "Windows engine benchmark under wine"
trap zephyl_wine_stop EXIT
zephyl_wine_start || exit 3
tests/win/wine_run.sh build/windows/bench/windows/engine_bench.exe "$@"
