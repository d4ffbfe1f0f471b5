#!/usr/bin/env bash
# Builds everything and runs every test: the native unit tests, the same tests under
# ThreadSanitizer, and the Windows tests of the real DLL under wine in a virtual X display.
# Installs missing Debian packages first (as root), or names them and exits 2.
# Ends with one line "N passed, N failed", the sum over all test runs; a build or test step that
# could not run at all counts as one failure. Exit status is non-zero if anything failed.
#
# Environment:
#   ZEPHYL_JOBS        parallel build jobs (default: nproc)
#   ZEPHYL_TSAN_LABEL  ctest label regex run under ThreadSanitizer (default: threading, the
#                      suites that start threads; "native" runs every native test)
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/common.sh

zephyl_install_packages
status=$?
if ((status == 2)); then exit 2; fi
if ((status != 0)); then
    echo "package installation failed" >&2
    echo "0 passed, 1 failed"
    exit 1
fi

passed=0
failed=0
problems=()

# run_ctest <step name> <ctest or wrapper command...>: runs it, adds its counts to the totals.
run_ctest() {
    local step="$1" log line total fails
    shift
    log="$(mktemp)"
    "$@" 2>&1 | tee "$log"
    line="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
    if [[ -n "$line" ]]; then
        total="$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")"
        fails="$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")"
        passed=$((passed + total - fails))
        failed=$((failed + fails))
        ((fails == 0)) || problems+=("$step: $fails test(s) failed")
    elif grep -q 'No tests were found' "$log"; then
        failed=$((failed + 1))
        problems+=("$step: no tests found")
    else
        failed=$((failed + 1))
        problems+=("$step: the tests could not run")
    fi
    rm -f "$log"
}

build_step() {
    if zephyl_build "$1"; then return 0; fi
    failed=$((failed + 1))
    problems+=("build $1 failed")
    return 1
}

zephyl_log "Layering: only src/platform/win32 includes Windows headers"
layer_hits="$(grep -rlE '#[[:space:]]*include[[:space:]]*[<"](windows|winhttp|gdiplus|wintrust|shlobj|dwmapi|winuser)\.h' src \
    --include='*.h' --include='*.cpp' | grep -v '^src/platform/win32/' || true)"
if [[ -z "$layer_hits" ]]; then
    passed=$((passed + 1))
    echo "OK"
else
    failed=$((failed + 1))
    problems+=("Windows headers outside src/platform/win32: $(tr '\n' ' ' <<<"$layer_hits")")
    echo "$layer_hits"
fi

# 1. Native build and unit tests.
if build_step native; then
    zephyl_log "Native tests"
    run_ctest native ctest --test-dir build/native --output-on-failure -j"$ZEPHYL_JOBS"
fi

# 2. ThreadSanitizer build: the suites that start threads, with data-race checks.
if build_step tsan; then
    zephyl_log "Native tests under ThreadSanitizer"
    tsan_args=(-L "${ZEPHYL_TSAN_LABEL:-threading}")
    TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}" \
        run_ctest tsan ctest --test-dir build/tsan --output-on-failure -j"$ZEPHYL_JOBS" "${tsan_args[@]}"
fi

# 3. The fuzz targets under libFuzzer with AddressSanitizer, each for a bounded number of inputs.
zephyl_log "Fuzzing (libFuzzer + AddressSanitizer)"
if cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
    cmake --build build/fuzz --target zephyl_fuzzers -j"$ZEPHYL_JOBS"; then
    run_ctest fuzz ctest --test-dir build/fuzz -L fuzz --output-on-failure
else
    failed=$((failed + 1))
    problems+=("fuzz build failed")
fi

# 4. Windows cross build, then the Windows tests under wine in one virtual X display.
if build_step windows; then
    zephyl_log "Windows tests under wine"
    trap zephyl_wine_stop EXIT
    # A full-HD screen: the editor opens at 100 % where the work area holds it.
    run_ctest windows xvfb-run -a -s "-screen 0 1920x1080x24" scripts/windows_ctest.sh
    zephyl_wine_stop
    trap - EXIT
fi

if ((${#problems[@]} > 0)); then
    echo
    printf 'FAILED: %s\n' "${problems[@]}"
fi
echo "$passed passed, $failed failed"
((failed == 0))
