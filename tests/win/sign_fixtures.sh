#!/usr/bin/env bash
# Builds the updater fixtures of the Windows update tests from one small test program: unsigned,
# signed by a test certificate named like the maker's publisher identity, signed by a certificate
# of another name, and signed then altered. Certificates are made here, self-signed, for tests only.
#   sign_fixtures.sh <openssl> <osslsigncode> <program.exe> <output folder>
set -euo pipefail
openssl="$1" signcode="$2" program="$3" out="$4"
mkdir -p "$out"
cd "$out"
make_cert() { # <name> <common name>
    "$openssl" req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=$2" \
        -keyout "$1.key" -out "$1.crt" >/dev/null 2>&1
}
make_cert publisher "Orvane Audio"
make_cert other "Someone Else"
cp "$program" unsigned.exe
rm -f signed_publisher.exe signed_other.exe altered.exe
"$signcode" sign -certs publisher.crt -key publisher.key -n OrvaneUpdater -in "$program" -out signed_publisher.exe >/dev/null
"$signcode" sign -certs other.crt -key other.key -n OrvaneUpdater -in "$program" -out signed_other.exe >/dev/null
cp signed_publisher.exe altered.exe
printf '\x90\x90\x90\x90' | dd of=altered.exe bs=1 seek=1100 conv=notrunc status=none
