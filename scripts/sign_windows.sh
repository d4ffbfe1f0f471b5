#!/usr/bin/env bash
# Signs one Windows program in place with Authenticode (osslsigncode), using the certificate the
# environment names; package.sh calls it for the installer, and makensis for the uninstaller
# before embedding it.
#   sign_windows.sh [--keep-copy <file>] <program.exe>
# Environment:
#   ZEPHYL_SIGN_PKCS12         the certificate and its private key, a PKCS#12 (.p12 / .pfx) file
#   ZEPHYL_SIGN_PASSWORD_FILE  a file holding its password (preferred: it stays off command lines)
#   ZEPHYL_SIGN_PASSWORD       or the password itself
#   ZEPHYL_SIGN_TIMESTAMP_URL  optional RFC 3161 time-stamping server
# With --keep-copy the signed program is also copied there (the uninstaller as it was embedded).
set -euo pipefail

keep=""
if [[ "${1:-}" == --keep-copy ]]; then
    keep="$2"
    shift 2
fi
program="${1:?usage: sign_windows.sh [--keep-copy <file>] <program.exe>}"
pkcs12="${ZEPHYL_SIGN_PKCS12:?ZEPHYL_SIGN_PKCS12 names no certificate}"
[[ -r "$pkcs12" ]] || { echo "sign_windows.sh: cannot read the certificate $pkcs12" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
password_file="${ZEPHYL_SIGN_PASSWORD_FILE:-}"
if [[ -z "$password_file" ]]; then
    if [[ -z "${ZEPHYL_SIGN_PASSWORD+set}" ]]; then
        echo "sign_windows.sh: set ZEPHYL_SIGN_PASSWORD_FILE or ZEPHYL_SIGN_PASSWORD for $pkcs12" >&2
        exit 1
    fi
    password_file="$scratch/password"
    (umask 077 && printf '%s' "$ZEPHYL_SIGN_PASSWORD" >"$password_file")
fi

timestamp=()
[[ -n "${ZEPHYL_SIGN_TIMESTAMP_URL:-}" ]] && timestamp=(-ts "$ZEPHYL_SIGN_TIMESTAMP_URL")
if ! osslsigncode sign -pkcs12 "$pkcs12" -readpass "$password_file" -h sha256 \
        -n "OrvaneZephyl" "${timestamp[@]}" \
        -in "$program" -out "$scratch/signed.exe" >"$scratch/log" 2>&1; then
    cat "$scratch/log" >&2
    echo "sign_windows.sh: could not sign $program" >&2
    exit 1
fi
mv -f "$scratch/signed.exe" "$program"
if [[ -n "$keep" ]]; then
    cp -f "$program" "$keep"
fi
