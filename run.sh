#!/usr/bin/env bash
# Builds OrvaneZephyl and shows it at work on this machine: loads the real Windows DLL under wine
# the way a host does and prints what the host sees (identity, the 48 parameters with their
# texts, the 160 programs), then says where the DLL is and how to install it on Windows.
# Installs missing Debian packages first (as root), or names them and exits 2.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/common.sh

zephyl_install_packages
status=$?
((status == 0)) || exit "$status"

# Step 1: build the native tools and the Windows plug-in. The compiler's progress goes to a log
# beside each build; what it warns about is shown, and on a failure the end of the log.
build_quietly() {
    local preset="$1" log="$ZEPHYL_ROOT/build/$1-build.log"
    mkdir -p "$ZEPHYL_ROOT/build"
    zephyl_log "Building ($preset)"
    if ! zephyl_build "$preset" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "the $preset build failed; its whole output is in ${log#"$ZEPHYL_ROOT"/}" >&2
        return 1
    fi
    grep -E '(warning|error):' "$log" || true
    echo "built; the compiler's output is in ${log#"$ZEPHYL_ROOT"/}"
}
build_quietly native || exit 1
build_quietly windows || exit 1
dll="$ZEPHYL_ROOT/build/windows/OrvaneZephyl.dll"

# Step 2: load the DLL as a host does and show what the host sees.
zephyl_log "What a VST 2 host sees when it loads OrvaneZephyl.dll"
trap zephyl_wine_stop EXIT
if ! zephyl_wine_start; then
    echo "could not start wine with the prefix $WINEPREFIX" >&2
    exit 1
fi
if ! tests/win/wine_run.sh build/windows/tests/win/zephyl_host_info.exe "$dll"; then
    echo "the plug-in did not load under wine" >&2
    exit 1
fi
zephyl_wine_stop
trap - EXIT

# Step 3: render audio through the effect: the offline renderer's built-in demo (chords and
# drums) through a handful of showcase presets into out/, with a table of preset, peak and
# loudness change.
render_showcase() {
    local exe="$ZEPHYL_ROOT/build/native/tools/render/zephyl-render"
    if [[ ! -x "$exe" ]]; then
        echo "zephyl-render was not built (it needs libsndfile1-dev and pkg-config)" >&2
        return 1
    fi
    zephyl_log "The demo rendered through showcase presets (files in out/)"
    tools/render/showcase.sh "$exe" out
}
render_showcase || exit 1

# Step 3b: a picture of the editor, drawn by the DLL itself through GDI+.
zephyl_log "The editor, captured from the DLL under wine"
screenshot="$ZEPHYL_ROOT/build/artifacts/editor.png"
if xvfb-run -a scripts/editor_screenshot.sh && [[ -s "$screenshot" ]]; then
    echo "Screenshot: $screenshot"
else
    echo "could not capture the editor into $screenshot (it needs xvfb-run and wine)" >&2
fi

# Step 4: where the plug-in is and how to install it.
zephyl_log "The plug-in"
cat <<INFO
OrvaneZephyl.dll (VST 2, Windows x86-64) is at:
    $dll

To use it on Windows, copy OrvaneZephyl.dll into your host's VST 2 plug-in folder, for example
    C:\\Program Files\\VSTPlugins
or
    C:\\Program Files\\Common Files\\VST2
(or whichever folder your host scans; see its plug-in settings), then rescan plug-ins in the
host. It needs no other files: the C and C++ run-times are linked in.
INFO

# Step 5: one table of what was made and where, relative to this folder.
render_exe="$ZEPHYL_ROOT/build/native/tools/render/zephyl-render"
version="$("$render_exe" --version 2>/dev/null | cut -d' ' -f2)"
zephyl_log "Where everything is (OrvaneZephyl ${version:-, version unknown})"
artefact() {
    local where="${2#"$ZEPHYL_ROOT"/}"
    where="${where:-.}"
    [[ -e "$2" ]] || where="(not made)"
    printf '  %-36s %s\n' "$1" "$where"
}
printf '  %-36s %s\n' "ARTEFACT" "WHERE"
artefact "VST 2 plug-in, Windows x86-64" "$dll"
artefact "Offline renderer, Linux" "$render_exe"
artefact "Showcase renders of the demo" "$ZEPHYL_ROOT/out/"
artefact "Editor capture" "$screenshot"
artefact "What a host sees (Windows tool)" "$ZEPHYL_ROOT/build/windows/tests/win/zephyl_host_info.exe"
