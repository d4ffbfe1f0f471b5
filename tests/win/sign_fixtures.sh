#!/usr/bin/env bash
# Builds the updater fixtures of the Windows update tests from one small test program: unsigned,
# signed by a test certificate with the maker's publisher identity (display name and subject),
# signed by a certificate of another name, by one with the maker's display name under another
# subject, and signed then altered. Certificates are made here, self-signed, for tests only.
#   sign_fixtures.sh <openssl> <osslsigncode> <program.exe> <output folder>
set -euo pipefail
openssl="$1" signcode="$2" program="$3" out="$4"
mkdir -p "$out"
cd "$out"
make_cert() { # <name> <subject>
    "$openssl" req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "$2" \
        -keyout "$1.key" -out "$1.crt" >/dev/null 2>&1
}
make_cert publisher "/O=Orvane Audio/CN=Orvane Audio"
make_cert other "/O=Orvane Audio/CN=Someone Else"
make_cert impostor "/O=Someone Else/CN=Orvane Audio"
cp "$program" unsigned.exe
rm -f signed_publisher.exe signed_other.exe signed_impostor.exe altered.exe
"$signcode" sign -certs publisher.crt -key publisher.key -n OrvaneUpdater -in "$program" -out signed_publisher.exe >/dev/null
"$signcode" sign -certs other.crt -key other.key -n OrvaneUpdater -in "$program" -out signed_other.exe >/dev/null
"$signcode" sign -certs impostor.crt -key impostor.key -n OrvaneUpdater -in "$program" -out signed_impostor.exe >/dev/null
cp signed_publisher.exe altered.exe
printf '\x90\x90\x90\x90' | dd of=altered.exe bs=1 seek=1100 conv=notrunc status=none
