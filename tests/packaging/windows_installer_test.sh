#!/usr/bin/env bash
# The Windows installer as a user meets it, under wine in the build's prefix: package.sh makes it
# from this build (unsigned, with a wrong certificate password, and signed by a test certificate
# made here); it installs silently with /S and /D=, puts each format where hosts look, registers
# itself in the 64-bit registry, and the installed copies load in our hosts; a second run finds
# the VST 2 folder of the first; the uninstaller named in the registry removes it all with /S.
#   windows_installer_test.sh <windows build> <zephyl_plugin_probe.exe> <zephyl_host_info.exe> <scratch folder>
set -uo pipefail
build="$1" probe="$2" host_info="$3" scratch="$4"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/scripts/common.sh"
[[ -n "${WINEPREFIX:-}" ]] || zephyl_wine_env
wine_run() { "$root/tests/win/wine_run.sh" "$@"; }

source "$root/tests/packaging/checks.sh"
# Polls a condition for up to <seconds>: the uninstaller copies itself to a temporary folder and
# works from there, so it returns before the files are gone (as on Windows).
eventually() { # <seconds> <command...>
    local until=$((SECONDS + $1))
    shift
    while ! "$@"; do
        ((SECONDS < until)) || return 1
        sleep 0.2
    done
}

version="$(sed -n 's/^#define ZEPHYL_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/zephyl_version.h")"
setup_name="OrvaneZephyl-$version-windows-x64-setup.exe"
rm -rf "$scratch"
mkdir -p "$scratch"
dist="$scratch/dist"
package() { "$root/scripts/package.sh" --dist "$dist" --windows-build "$build" windows; }

# ---- unsigned, then a wrong password, then signed ----
out="$(env -u ZEPHYL_SIGN_PKCS12 "$root/scripts/package.sh" --dist "$dist" --windows-build "$build" windows 2>&1)"
echo "$out"
check "package.sh makes $setup_name" test -f "$dist/$setup_name"
check "package.sh says an installer without a certificate is not signed" contains "$out" "not signed"
check "that installer indeed carries no signature" bash -c "! osslsigncode verify -in '$dist/$setup_name' >/dev/null 2>&1"
check "it is a 64-bit program" bash -c "objdump -f '$dist/$setup_name' | grep -q 'pei-x86-64'"

cert="$scratch/cert"
mkdir -p "$cert"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=Orvane Audio Test Signing" \
    -keyout "$cert/key.pem" -out "$cert/cert.pem" >/dev/null 2>&1
(umask 077 && openssl rand -hex 16 >"$cert/password")
openssl pkcs12 -export -inkey "$cert/key.pem" -in "$cert/cert.pem" -out "$cert/signing.p12" \
    -passout "file:$cert/password"
rm -f "$dist/$setup_name"
out="$(ZEPHYL_SIGN_PKCS12="$cert/signing.p12" ZEPHYL_SIGN_PASSWORD=wrong package 2>&1)"
status=$?
check "a wrong certificate password fails the package" test "$status" -ne 0
check "and leaves no installer behind" test ! -e "$dist/$setup_name" -a ! -e "$dist/$setup_name.tmp"
check "and says the uninstaller could not be signed" contains "$out" "could not sign"

out="$(ZEPHYL_SIGN_PKCS12="$cert/signing.p12" ZEPHYL_SIGN_PASSWORD_FILE="$cert/password" package 2>&1)"
status=$?
echo "$out"
check "package.sh signs with a configured certificate" test "$status" -eq 0
check "package.sh says both are signed" contains "$out" "installer and uninstaller signed"
setup="$dist/$setup_name"
setup_win="Z:${setup//\//\\}" # the same file as wine's drive Z: shows it
embedded="$build/package/uninstall-signed.exe"
verify() { osslsigncode verify -CAfile "$cert/cert.pem" -in "$1" 2>&1; }
for program in "$setup" "$embedded"; do
    result="$(verify "$program")"
    check "osslsigncode verifies $(basename "$program")" contains "$result" "Succeeded"
    check "$(basename "$program") is signed by the test certificate" contains "$result" "CN=Orvane Audio Test Signing"
done
if ! contains "$(verify "$setup")" "Succeeded"; then
    verify "$setup"
fi

# ---- a silent install into a VST 2 folder given with /D= ----
prefix="$WINEPREFIX/drive_c"
common="$prefix/Program Files/Common Files"
app="$prefix/Program Files/Orvane Audio/OrvaneZephyl"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneZephyl'
product_key='HKLM\Software\Orvane Audio\OrvaneZephyl'
reg_value() { # <key> <value> <view 32|64>: the data, or nothing
    wine_run reg query "$1" /v "$2" /reg:"$3" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
key_gone() { ! wine_run reg query "$1" /reg:64 >/dev/null 2>&1; }
# Leftovers of an interrupted run would make the checks below meaningless.
wine_run reg delete "$uninstall_key" /f /reg:64 >/dev/null 2>&1
wine_run reg delete "$product_key" /f /reg:64 >/dev/null 2>&1
wine_run reg delete 'HKLM\Software\VST' /f /reg:64 >/dev/null 2>&1
rm -rf "$prefix/Zephyl Test" "$app" "$common/VST3/OrvaneZephyl.vst3" "$common/CLAP/OrvaneZephyl.clap" \
    "$common/VST2/OrvaneZephyl.dll"

vst2_dir='C:\Zephyl Test\VST Plugins'
vst2_unix="$prefix/Zephyl Test/VST Plugins"
installed_dll="$vst2_unix/OrvaneZephyl.dll"
installed_vst3="$common/VST3/OrvaneZephyl.vst3/Contents/x86_64-win/OrvaneZephyl.vst3"
installed_clap="$common/CLAP/OrvaneZephyl.clap"
# Windows hands a program one command line; NSIS reads /D= to its end, spaces and all, unquoted.
# wine quotes an argument that has spaces, so the folder goes in as words.
# shellcheck disable=SC2086
wine_run "$setup_win" /S /D=$vst2_dir
check "the installer returns success" test $? -eq 0
check "the VST 2 DLL is in the folder given with /D=" cmp -s "$installed_dll" "$build/OrvaneZephyl.dll"
check "the VST3 bundle is in Common Files\\VST3" cmp -s "$installed_vst3" \
    "$build/plugins/OrvaneZephyl.vst3/Contents/x86_64-win/OrvaneZephyl.vst3"
check "the CLAP file is in Common Files\\CLAP" cmp -s "$installed_clap" "$build/plugins/OrvaneZephyl.clap"
check "nothing went into the default VST 2 folder" test ! -e "$common/VST2/OrvaneZephyl.dll"
check "the uninstaller is in Program Files\\Orvane Audio\\OrvaneZephyl" test -f "$app/uninstall.exe"
check "the installed uninstaller is the one signed before embedding" cmp -s "$app/uninstall.exe" "$embedded"
check "osslsigncode verifies the installed uninstaller" contains "$(verify "$app/uninstall.exe")" "Succeeded"

name="$(reg_value "$uninstall_key" DisplayName 64)"
check "the 64-bit Uninstall entry names OrvaneZephyl ($name)" contains "$name" "OrvaneZephyl"
check "the entry gives the version" test "$(reg_value "$uninstall_key" DisplayVersion 64)" == "$version"
check "the entry names the publisher" test "$(reg_value "$uninstall_key" Publisher 64)" == "Orvane Audio LLC"
check "the entry is not in the 32-bit view" test -z "$(reg_value "$uninstall_key" DisplayName 32)" \
    -a -z "$(reg_value 'HKLM\Software\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\OrvaneZephyl' DisplayName 64)"
quiet="$(reg_value "$uninstall_key" QuietUninstallString 64)"
check "the quiet uninstall command is the installed uninstaller with /S" \
    test "$quiet" == '"C:\Program Files\Orvane Audio\OrvaneZephyl\uninstall.exe" /S'

# ---- the installed copies load in hosts ----
check "the installed VST 2 DLL loads in the host-info tool" \
    bash -c "'$root/tests/win/wine_run.sh' '$host_info' '$vst2_dir\\OrvaneZephyl.dll' | grep -q '^Effect name *OrvaneZephyl'"
check "the installed VST3 runs audio in our host" \
    wine_run "$probe" vst3 'C:\Program Files\Common Files\VST3\OrvaneZephyl.vst3\Contents\x86_64-win\OrvaneZephyl.vst3'
check "the installed CLAP runs audio in our host" \
    wine_run "$probe" clap 'C:\Program Files\Common Files\CLAP\OrvaneZephyl.clap'

# ---- installing again finds the first installation's VST 2 folder ----
wine_run "$setup_win" /S
check "a second install succeeds" test $? -eq 0
check "a second install keeps the VST 2 DLL in the chosen folder" cmp -s "$installed_dll" "$build/OrvaneZephyl.dll"
check "a second install does not scatter a copy into the default folder" test ! -e "$common/VST2/OrvaneZephyl.dll"

# ---- the uninstaller the registry names, silently ----
uninstaller="${quiet%\" /S}"
uninstaller="${uninstaller#\"}"
wine_run "$uninstaller" /S
check "the uninstaller returns success" test $? -eq 0
gone() { for f in "$@"; do [[ ! -e "$f" ]] || return 1; done; }
check "the uninstaller removes the three plug-ins" \
    eventually 60 gone "$installed_dll" "$installed_clap" "$common/VST3/OrvaneZephyl.vst3"
check "the uninstaller removes itself and its folder" eventually 60 gone "$app" "$prefix/Program Files/Orvane Audio"
check "the uninstaller removes the Uninstall entry" eventually 60 key_gone "$uninstall_key"
check "the uninstaller removes its own registry key" eventually 60 key_gone 'HKLM\Software\Orvane Audio'
check "the shared plug-in folders stay" test -d "$common/VST3" -a -d "$common/CLAP" -a -d "$vst2_unix"

# ---- without /D= the VST 2 folder hosts registered is the default ----
wine_run reg add 'HKLM\Software\VST' /v VSTPluginsPath /t REG_SZ /d 'C:\Zephyl Test\Host VST' /f /reg:64 >/dev/null
wine_run "$setup_win" /S
check "with no /D= the DLL goes into the registered VST 2 folder" \
    cmp -s "$prefix/Zephyl Test/Host VST/OrvaneZephyl.dll" "$build/OrvaneZephyl.dll"
wine_run 'C:\Program Files\Orvane Audio\OrvaneZephyl\uninstall.exe' /S
check "which the uninstaller cleans up too" eventually 60 gone "$prefix/Zephyl Test/Host VST/OrvaneZephyl.dll" "$app"
check "and the Uninstall entry goes again" eventually 60 key_gone "$uninstall_key"
wine_run reg delete 'HKLM\Software\VST' /f /reg:64 >/dev/null 2>&1
rm -rf "$prefix/Zephyl Test"

finish "$scratch"
