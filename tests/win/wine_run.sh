#!/usr/bin/env bash
# Runs one Windows program under wine, with a wine prefix inside the build tree so that tests
# never touch the user's own prefix. CTest uses this as the cross-compiling emulator.
#   wine_run.sh [--default-prefix=DIR] program.exe [args...]
# WINEPREFIX may be set by the caller (test.sh starts one persistent wineserver for it);
# otherwise DIR is used (the toolchain passes build/windows/wineprefix).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
default_prefix="$(cd "$here/../.." && pwd)/build/windows/wineprefix"
if [[ "${1:-}" == --default-prefix=* ]]; then
    default_prefix="${1#--default-prefix=}"
    shift
fi
export WINEPREFIX="${WINEPREFIX:-$default_prefix}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
mkdir -p "$WINEPREFIX"

# Debian's wine wrapper only looks for the 32-bit loader and nags; go straight to the 64-bit one.
wine_bin=wine
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64; do
    if [[ -x "$candidate" ]]; then
        wine_bin="$candidate"
        export WINELOADER="$candidate"
        break
    fi
done
if ! command -v "$wine_bin" >/dev/null 2>&1; then
    echo "wine_run.sh: wine is not installed" >&2
    exit 127
fi
exec "$wine_bin" "$@"
