#!/usr/bin/env bash
# Builds OrvaneZephyl and shows it at work on this machine: loads the real Windows DLL under wine
# the way a host does and prints what the host sees (identity, the 48 parameters with their
# texts, the 160 programs), shows each plug-in format loading in a host (one line each), renders
# the demo, captures the editor, makes the Windows installer and the Linux tarball, and ends with
# where everything is and how to install it.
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
host_info="$ZEPHYL_ROOT/build/windows/tests/win/zephyl_host_info.exe"
vst2_view="$(tests/win/wine_run.sh "$host_info" "$dll")"
status=$?
echo "$vst2_view"
if ((status != 0)); then
    echo "the plug-in did not load under wine" >&2
    exit 1
fi

# Step 2b: every format in a host, one line each: the Windows ones under wine (the host-info tool
# and our VST3 / CLAP probe), the Linux ones in the hosts' own scanners and lilv's tools.
zephyl_log "Each plug-in format loading in a host"
win_plugins="$ZEPHYL_ROOT/build/windows/plugins"
linux_plugins="$ZEPHYL_ROOT/build/native/plugins"
win_probe="$ZEPHYL_ROOT/build/windows/tests/packaging/zephyl_plugin_probe.exe"
format_failures=0
# format_line <format> <platform> <host> <command...>: the command's last line, or why it failed.
format_line() {
    local format="$1" platform="$2" host="$3" out status
    shift 3
    out="$("$@" 2>&1)"
    status=$?
    out="$(tr -d '\r' <<<"$out" | grep -v '^$' | tail -n 1)"
    if ((status != 0)); then
        format_failures=$((format_failures + 1))
        out="DID NOT LOAD: $out"
    fi
    printf '  %-6s %-8s %-26s %s\n' "$format" "$platform" "$host" "$out"
}
vst2_summary() {
    local name vendor channels params programs
    name="$(sed -n 's/^Effect name *//p' <<<"$vst2_view" | tr -d '\r')"
    vendor="$(sed -n 's/^Vendor *//p' <<<"$vst2_view" | tr -d '\r')"
    channels="$(sed -n 's/^Channels *//p' <<<"$vst2_view" | tr -d '\r')"
    params="$(grep -oE '^[0-9]+ parameters' <<<"$vst2_view")"
    programs="$(grep -oE '^[0-9]+ programs' <<<"$vst2_view")"
    [[ "$name" == OrvaneZephyl ]] || return 1
    echo "$name by $vendor, $channels, $params, $programs"
}
lv2_summary() { # lilv's tools on a search path holding only the bundle
    local uri info path
    uri="$(sed -n 's/^<\([^>]*\)>.*/\1/p' "$linux_plugins/OrvaneZephyl.lv2/manifest.ttl" | head -n 1)"
    path="$(mktemp -d)"
    ln -s "$linux_plugins/OrvaneZephyl.lv2" "$path/"
    if ! LV2_PATH="$path" lv2ls | grep -qxF "$uri"; then
        rm -rf "$path"
        echo "lv2ls does not list $uri"
        return 1
    fi
    info="$(LV2_PATH="$path" lv2info "$uri")"
    rm -rf "$path"
    echo "$(sed -n 's/^[[:space:]]*Name: *//p' <<<"$info" | head -n 1) ($uri): $(awk '
        /^\tPort [0-9]+:/ { if (control && input) n++; control = 0; input = 0 }
        /lv2core#ControlPort/ { control = 1 }
        /lv2core#InputPort/ { input = 1 }
        END { if (control && input) n++; print n + 0 }' <<<"$info") control inputs," \
        "$(grep -c 'lv2core#AudioPort' <<<"$info") audio ports," \
        "$(awk '/^\tPresets:/ { p = 1; next } /^\t[A-Z]/ { p = 0 } p && NF' <<<"$info" | wc -l) presets"
}
printf '  %-6s %-8s %-26s %s\n' FORMAT PLATFORM HOST "WHAT THE HOST SAW"
format_line "VST 2" Windows "host-info tool (wine)" vst2_summary
format_line VST3 Windows "our VST3 probe (wine)" tests/win/wine_run.sh "$win_probe" vst3 \
    "$win_plugins/OrvaneZephyl.vst3/Contents/x86_64-win/OrvaneZephyl.vst3"
format_line CLAP Windows "our CLAP probe (wine)" tests/win/wine_run.sh "$win_probe" clap "$win_plugins/OrvaneZephyl.clap"
zephyl_wine_stop
trap - EXIT
format_line "VST 2" Linux "ardour-vst-scanner" tests/vst3/ardour_scan.sh vst2 "$linux_plugins/OrvaneZephyl.so"
format_line VST3 Linux "ardour-vst3-scanner" tests/vst3/ardour_scan.sh vst3 "$linux_plugins/OrvaneZephyl.vst3"
format_line CLAP Linux "qtractor_plugin_scan" tests/unit/clap_scan.sh \
    /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan "$linux_plugins/OrvaneZephyl.clap"
format_line LV2 Linux "lv2ls / lv2info" lv2_summary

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

# Step 4: the packages, and how to install them.
zephyl_log "The packages"
packaged=yes
scripts/package.sh || packaged=no
version="$(sed -n 's/^#define ZEPHYL_VERSION_STRING "\(.*\)"$/\1/p' "$ZEPHYL_ROOT/build/native/generated/zephyl_version.h")"
setup_exe="$ZEPHYL_ROOT/build/dist/OrvaneZephyl-$version-windows-x64-setup.exe"
tarball="$ZEPHYL_ROOT/build/dist/OrvaneZephyl-$version-linux-x86_64.tar.gz"
cat <<INFO

Windows: run ${setup_exe#"$ZEPHYL_ROOT"/} (silently: /S, with /D=<folder> for the VST 2 folder).
    It puts OrvaneZephyl.dll (VST 2) into the VST 2 folder you choose, OrvaneZephyl.vst3 into
    C:\\Program Files\\Common Files\\VST3 and OrvaneZephyl.clap into C:\\Program Files\\Common Files\\CLAP;
    "OrvaneZephyl" under Installed apps removes them again.
Linux: unpack ${tarball#"$ZEPHYL_ROOT"/} and run ./install.sh in it (for your user: ~/.clap,
    ~/.vst3, ~/.lv2, ~/.vst; ./install.sh --uninstall removes it).
By hand: copy the files in the table below into the folders your host scans, then rescan plug-ins.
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
artefact "VST3 plug-in, Windows x86-64" "$win_plugins/OrvaneZephyl.vst3/"
artefact "CLAP plug-in, Windows x86-64" "$win_plugins/OrvaneZephyl.clap"
artefact "VST 2 plug-in, Linux x86-64" "$linux_plugins/OrvaneZephyl.so"
artefact "VST3 plug-in, Linux x86-64" "$linux_plugins/OrvaneZephyl.vst3/"
artefact "CLAP plug-in, Linux x86-64" "$linux_plugins/OrvaneZephyl.clap"
artefact "LV2 plug-in, Linux x86-64" "$linux_plugins/OrvaneZephyl.lv2/"
artefact "Windows installer" "$setup_exe"
artefact "Linux package" "$tarball"
artefact "Offline renderer, Linux" "$render_exe"
artefact "Showcase renders of the demo" "$ZEPHYL_ROOT/out/"
artefact "Editor capture" "$screenshot"
artefact "What a host sees (Windows tool)" "$ZEPHYL_ROOT/build/windows/tests/win/zephyl_host_info.exe"
artefact "VST3 / CLAP probe (Windows tool)" "$win_probe"

if ((format_failures > 0)); then
    echo "$format_failures plug-in format(s) did not load in their host" >&2
    exit 1
fi
[[ "$packaged" == yes ]] || { echo "packaging failed" >&2; exit 1; }
