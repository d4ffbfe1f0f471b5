#!/usr/bin/env bash
# Checks a plug-in DLL's PE tables: it must export exactly the names given (by default
# VSTPluginMain and main), and import
# only from DLLs that every Windows installation ships (no mingw runtime DLLs, which a user's
# machine does not have and which would make the host report "plug-in failed to load").
#   check_dll_exports.sh <objdump> <dll> [export names...]
set -euo pipefail

objdump="$1"
dll="$2"
shift 2
wanted=("$@")
((${#wanted[@]} > 0)) || wanted=(VSTPluginMain main)
[[ -f "$dll" ]] || { echo "FAIL: $dll does not exist"; exit 1; }

dump="$("$objdump" -p "$dll")"
failed=0

exports="$(awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[[:space:]]*$/ {t=0} t {print $NF}' <<<"$dump" | sort)"
expected="$(printf '%s\n' "${wanted[@]}" | sort)"
if [[ "$exports" != "$expected" ]]; then
    echo "FAIL: exports are not exactly ${wanted[*]}:"
    sed 's/^/    /' <<<"$exports"
    failed=1
fi

# DLLs present on every supported Windows (x64, Windows 7 and later).
allowed=" kernel32.dll msvcrt.dll user32.dll gdi32.dll gdiplus.dll ole32.dll oleaut32.dll shell32.dll
 shlwapi.dll advapi32.dll winhttp.dll wintrust.dll crypt32.dll dwmapi.dll comdlg32.dll msimg32.dll
 imm32.dll version.dll uxtheme.dll comctl32.dll ws2_32.dll bcrypt.dll ntdll.dll "
# One space between names, line ends included, so that every name is matched as " name ".
allowed=" $(tr -s '[:space:]' ' ' <<<"$allowed") "
imports="$(awk '/DLL Name:/ {print $3}' <<<"$dump")"
if [[ -z "$imports" ]]; then
    echo "FAIL: no import table found"
    failed=1
fi
while read -r name; do
    [[ -z "$name" ]] && continue
    lower="$(tr '[:upper:]' '[:lower:]' <<<"$name")"
    if [[ "$allowed" != *" $lower "* ]]; then
        echo "FAIL: imports $name, which Windows does not ship"
        failed=1
    fi
done <<<"$imports"

if (( failed == 0 )); then
    echo "OK: exports $(tr '\n' ' ' <<<"$exports"); imports $(tr '\n' ' ' <<<"$imports")"
fi
exit "$failed"
