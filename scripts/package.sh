#!/usr/bin/env bash
# Makes the two packages from the builds:
#   build/dist/OrvaneZephyl-<version>-windows-x64-setup.exe   (64-bit NSIS installer: VST 2, VST3, CLAP)
#   build/dist/OrvaneZephyl-<version>-linux-x86_64.tar.gz     (VST 2, VST3, CLAP, LV2 and install.sh)
# The version is the build's own (generated/zephyl_version.h from CMake's project VERSION).
#   scripts/package.sh [--dist DIR] [--native-build DIR] [--windows-build DIR] [linux] [windows]
# Without a platform it makes both. The installer and its uninstaller are signed when
# ZEPHYL_SIGN_PKCS12 names a certificate (see scripts/sign_windows.sh for its password).
# Each package is checked after it is written; the last lines name what was made.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dist="$root/build/dist"
native_build="$root/build/native"
windows_build="$root/build/windows"
platforms=()
while (($#)); do
    case "$1" in
        --dist) dist="$2"; shift 2 ;;
        --native-build) native_build="$2"; shift 2 ;;
        --windows-build) windows_build="$2"; shift 2 ;;
        linux|windows) platforms+=("$1"); shift ;;
        -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "package.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
((${#platforms[@]})) || platforms=(linux windows)

die() { echo "package.sh: $*" >&2; exit 1; }

# The version a build was made with, from the header CMake generated for it.
build_version() {
    local header="$1/generated/zephyl_version.h" v
    [[ -f "$header" ]] || die "no $header: configure and build $1 first"
    v="$(sed -n 's/^#define ZEPHYL_VERSION_STRING "\(.*\)"$/\1/p' "$header")"
    [[ "$v" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "no version in $header"
    echo "$v"
}

need() { [[ -e "$1" ]] || die "missing $1: build it first (cmake --build ${2})"; }

mkdir -p "$dist"
made=()

package_linux() {
    local version plugins stage name tarball
    version="$(build_version "$native_build")"
    plugins="$native_build/plugins"
    local files=(
        "clap/OrvaneZephyl.clap:$plugins/OrvaneZephyl.clap"
        "vst3/OrvaneZephyl.vst3/Contents/x86_64-linux/OrvaneZephyl.so:$plugins/OrvaneZephyl.vst3/Contents/x86_64-linux/OrvaneZephyl.so"
        "lv2/OrvaneZephyl.lv2/manifest.ttl:$plugins/OrvaneZephyl.lv2/manifest.ttl"
        "lv2/OrvaneZephyl.lv2/OrvaneZephyl.ttl:$plugins/OrvaneZephyl.lv2/OrvaneZephyl.ttl"
        "lv2/OrvaneZephyl.lv2/presets.ttl:$plugins/OrvaneZephyl.lv2/presets.ttl"
        "lv2/OrvaneZephyl.lv2/OrvaneZephyl.so:$plugins/OrvaneZephyl.lv2/OrvaneZephyl.so"
        "vst/OrvaneZephyl.so:$plugins/OrvaneZephyl.so"
    )
    name="OrvaneZephyl-$version-linux-x86_64"
    tarball="$dist/$name.tar.gz"
    # Staged afresh in the build tree, so nothing from an earlier run slips in.
    stage="$native_build/package"
    rm -rf "$stage"
    mkdir -p "$stage/$name"
    local entry rel src
    for entry in "${files[@]}"; do
        rel="${entry%%:*}" src="${entry#*:}"
        need "$src" "$native_build"
        install -D -m "$([[ "$rel" == *.ttl ]] && echo 644 || echo 755)" "$src" "$stage/$name/$rel"
    done
    sed "s/@VERSION@/$version/g" "$root/packaging/linux/install.sh" >"$stage/$name/install.sh"
    chmod 755 "$stage/$name/install.sh"
    sed "s/@VERSION@/$version/g" "$root/packaging/linux/README.txt" >"$stage/$name/README.txt"
    (cd "$stage/$name" && for entry in "${files[@]}"; do sha256sum "${entry%%:*}"; done >FILES)
    tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage" -czf "$tarball.tmp" "$name"
    # What went in is what was meant to: the listing against the files above.
    local expected listed wanted=("$name/FILES" "$name/README.txt" "$name/install.sh")
    for entry in "${files[@]}"; do wanted+=("$name/${entry%%:*}"); done
    expected="$(printf '%s\n' "${wanted[@]}" | sort)"
    listed="$(tar -tzf "$tarball.tmp" | grep -v '/$' | sort)"
    [[ "$listed" == "$expected" ]] || { rm -f "$tarball.tmp"; die "the tarball holds other files than intended:"$'\n'"$listed"; }
    mv -f "$tarball.tmp" "$tarball"
    rm -rf "$stage"
    echo "made $tarball ($(du -k "$tarball" | cut -f1) KiB, ${#files[@]} plug-in files and install.sh)"
    made+=("$tarball")
}

package_windows() {
    local version work out sign_args=() signed=no
    version="$(build_version "$windows_build")"
    command -v makensis >/dev/null || die "makensis not found (Debian package nsis)"
    local dll="$windows_build/OrvaneZephyl.dll" vst3="$windows_build/plugins/OrvaneZephyl.vst3"
    local clap="$windows_build/plugins/OrvaneZephyl.clap"
    need "$dll" "$windows_build"
    need "$vst3/Contents/x86_64-win/OrvaneZephyl.vst3" "$windows_build"
    need "$clap" "$windows_build"
    work="$windows_build/package"
    mkdir -p "$work"
    rm -f "$work/uninstall-signed.exe"
    out="$dist/OrvaneZephyl-$version-windows-x64-setup.exe"
    if [[ -n "${ZEPHYL_SIGN_PKCS12:-}" ]]; then
        command -v osslsigncode >/dev/null || die "osslsigncode not found (Debian package osslsigncode)"
        sign_args=("-DSIGN_COMMAND=\"$root/scripts/sign_windows.sh\" --keep-copy \"$work/uninstall-signed.exe\"")
        signed=yes
    fi
    if ! makensis -V2 -XTarget\ amd64-unicode -DVERSION="$version" -DVST2_DLL="$dll" \
            -DVST3_BUNDLE="$vst3" -DCLAP_FILE="$clap" -DOUTFILE="$out.tmp" "${sign_args[@]}" \
            "$root/packaging/windows/OrvaneZephyl.nsi" >"$work/makensis.log" 2>&1; then
        cat "$work/makensis.log" >&2
        rm -f "$out.tmp"
        die "makensis failed"
    fi
    if [[ "$signed" == yes ]]; then
        [[ -f "$work/uninstall-signed.exe" ]] || { rm -f "$out.tmp"; die "the uninstaller was not signed"; }
        "$root/scripts/sign_windows.sh" "$out.tmp" || { rm -f "$out.tmp"; die "could not sign the installer"; }
        # Signed means a signature osslsigncode can read on both programs.
        local program
        for program in "$out.tmp" "$work/uninstall-signed.exe"; do
            rm -f "$work/signature.der"
            osslsigncode extract-signature -in "$program" -out "$work/signature.der" >/dev/null 2>&1 ||
                { rm -f "$out.tmp"; die "no signature on $program"; }
        done
        rm -f "$work/signature.der"
    fi
    mv -f "$out.tmp" "$out"
    if [[ "$signed" == yes ]]; then
        echo "made $out ($(du -k "$out" | cut -f1) KiB; installer and uninstaller signed with $ZEPHYL_SIGN_PKCS12)"
    else
        echo "made $out ($(du -k "$out" | cut -f1) KiB; not signed: set ZEPHYL_SIGN_PKCS12 to sign it)"
    fi
    made+=("$out")
}

for platform in "${platforms[@]}"; do
    "package_$platform"
done
