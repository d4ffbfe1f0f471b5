#!/usr/bin/env bash
# Checks that a plug-in binary exports exactly the named entry symbols.
#   check_exports.sh <nm | objdump> <binary> <symbol...>
set -euo pipefail
tool="$1" binary="$2"
shift 2
expected="$(printf '%s\n' "$@" | sort)"
if [[ "$(basename "$tool")" == nm ]]; then
    actual="$(nm -D --defined-only "$binary" | awk '$2 ~ /^[TtWiV]$/ || $2 == "T" {print $3}' | sort)"
else
    # The PE export table: the name column of the "[Ordinal/Name Pointer] Table".
    actual="$("$tool" -p "$binary" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && NF == 0 {on=0} on {print $NF}' | sort)"
fi
if [[ "$actual" != "$expected" ]]; then
    echo "exports of $binary differ:"
    diff <(echo "$expected") <(echo "$actual") || true
    exit 1
fi
echo "exports: $(tr '\n' ' ' <<<"$actual")"
