#!/usr/bin/env bash
# A real host's scanner lists the CLAP plug-in: qtractor's plug-in scanner reads "CLAP:<file>"
# lines on its standard input and answers one line per plug-in it found,
#   CLAP|<name>|<audio ins>:<outs>|<midi ins>:<outs>|<params>:<outputs>|<flags>|<file>|<index>|<id>
#   clap_scan.sh <scanner> <plug-in file>
set -euo pipefail
scanner="$1"
file="$2"
[[ -x "$scanner" ]] || { echo "FAIL: $scanner not found (apt-get install qtractor)"; exit 1; }
[[ -f "$file" ]] || { echo "FAIL: $file does not exist"; exit 1; }
answer="$(printf 'CLAP:%s\n' "$file" | QT_QPA_PLATFORM=offscreen timeout 60 "$scanner" 2>/dev/null || true)"
echo "$answer"
line="$(grep -F "|$file|" <<<"$answer" | head -n 1 || true)"
[[ -n "$line" ]] || { echo "FAIL: the scanner did not list $file"; exit 1; }
IFS='|' read -r type name audio midi params _ <<<"$line"
[[ "$type" == CLAP && "$name" == OrvaneZephyl && "$audio" == 2:2 && "${params%%:*}" == 49 ]] ||
    { echo "FAIL: expected CLAP|OrvaneZephyl|2:2|..|49:.., got: $line"; exit 1; }
echo "OK: $line"
