#!/usr/bin/env bash
# Renders zephyl-render's built-in demo (chords and drums) through a handful of showcase presets
# into a folder and prints a table of preset, output peak and loudness change.
#
# Usage: tools/render/showcase.sh RENDER_EXE [OUT_DIR]   (OUT_DIR defaults to out)
set -euo pipefail

exe="${1:?usage: showcase.sh RENDER_EXE [OUT_DIR]}"
out="${2:-out}"
mkdir -p "$out"

presets=(
    "Vintage 4-Stage Classic"
    "Barberpole Endless Up"
    "Jet Airliner Takeoff"
    "Trance Gate 16th Chopper"
    "Velvet Tri-Chorus Cloud"
    "Cross-Mod Liquid Galaxy"
    "Velvet Formant Choir"
    "808 Mono Anchor Spread"
)

printf '%-28s %-44s %11s %10s\n' "PRESET" "FILE" "PEAK dBFS" "LOUDNESS"
for name in "${presets[@]}"; do
    slug="$(tr 'A-Z' 'a-z' <<<"$name" | tr -cs 'a-z0-9' '-' | sed 's/-$//')"
    file="$out/$slug.wav"
    summary="$("$exe" --demo "$file" --preset "$name")"
    peak="$(sed -E 's/.*peak (-?[0-9.]+) dBFS.*/\1/' <<<"$summary")"
    change="$(sed -nE 's/.*\(([+-][0-9.]+ LU)\).*/\1/p' <<<"$summary")"
    printf '%-28s %-44s %11s %10s\n' "$name" "$file" "$peak" "${change:-n/a}"
done
