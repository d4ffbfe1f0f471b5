#!/usr/bin/env bash
# Scans a plug-in with one of Ardour's scanners, in a cache folder of its own, and checks what
# the scanner wrote to its cache file, not only its exit status.
#   ardour_scan.sh <vst3|vst2> <plug-in bundle or file>
set -uo pipefail
kind="$1" plugin="$2"
scanner=/usr/lib/ardour7/ardour-$([[ "$kind" == vst3 ]] && echo vst3 || echo vst)-scanner
if [[ ! -x "$scanner" ]]; then
    echo "missing $scanner (Debian package ardour)"
    exit 1
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
timeout 120 "$scanner" -f -v "$plugin"
status=$?
if ((status != 0)); then
    echo "scanner exit status $status"
    exit 1
fi
suffix=$([[ "$kind" == vst3 ]] && echo v3i || echo v2i)
cache="$(find "$scratch/cache" -name "*.$suffix" | head -n 1)"
if [[ -z "$cache" ]]; then
    echo "no .$suffix cache file written"
    exit 1
fi
if [[ "$kind" == vst3 ]]; then
    expected=('<VST3Info uid="3A6D1A32CD80430B85CFA8EDDB5C50D1" name="OrvaneZephyl" vendor="Orvane Audio LLC" category="Fx"'
              'n_inputs="2" n_outputs="2"')
else
    expected=('name="OrvaneZephyl" creator="Orvane Audio LLC" category="Effect"'
              'n_inputs="2" n_outputs="2"' 'can_process_replace="1"' 'has_editor="0"')
fi
for e in "${expected[@]}"; do
    if ! grep -qF "$e" "$cache"; then
        echo "cache file lacks: $e"
        cat "$cache"
        exit 1
    fi
done
echo "scanned: $(grep -o 'name="[^"]*"' "$cache" | head -n 1)"
