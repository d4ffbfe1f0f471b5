#!/usr/bin/env bash
# Installs OrvaneZephyl @VERSION@ for the current user, where Linux hosts look for plug-ins:
#   ~/.clap/OrvaneZephyl.clap      CLAP
#   ~/.vst3/OrvaneZephyl.vst3/     VST3
#   ~/.lv2/OrvaneZephyl.lv2/       LV2
#   ~/.vst/OrvaneZephyl.so         VST 2
#
#   ./install.sh              install (or update); running it again changes nothing
#   ./install.sh --list       show what is installed; exit status 0 only if all of it is intact
#   ./install.sh --uninstall  remove what this installer put in place
#   --force                   also replace (or remove) files at those paths that it did not write
#
# It records what it wrote, with checksums, in ~/.local/share/OrvaneZephyl/installed-files. A
# file at one of the paths above that is neither this package's nor recorded there belongs to
# someone else: it is left alone unless --force is given, and then nothing at all is installed.
set -euo pipefail

readonly VERSION="@VERSION@"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
home="${HOME:?HOME is not set}"
record_dir="${XDG_DATA_HOME:-$home/.local/share}/OrvaneZephyl"
record="$record_dir/installed-files"

mode=install
force=no
for arg in "$@"; do
    case "$arg" in
        --uninstall) mode=uninstall ;;
        --list) mode=list ;;
        --force) force=yes ;;
        -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "install.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
    esac
done

say() { printf '%s\n' "$*"; }
die() { printf 'install.sh: %s\n' "$*" >&2; exit 1; }
checksum() { sha256sum "$1" | cut -d' ' -f1; }
# ~ for the home folder in what we print.
shown() { [[ "$1" == "$home"/* ]] && printf '~/%s' "${1#"$home"/}" || printf '%s' "$1"; }

# The package's files: "checksum  clap/OrvaneZephyl.clap" lines; the first folder names the target.
[[ -r "$here/FILES" ]] || die "FILES is missing beside install.sh: unpack the whole archive"
declare -a rels=() sums=() targets=()
while read -r sum rel; do
    [[ -n "$rel" ]] || continue
    case "$rel" in
        clap/*|vst3/*|lv2/*|vst/*) ;;
        *) die "FILES names $rel, which has no place to go" ;;
    esac
    rels+=("$rel")
    sums+=("$sum")
    targets+=("$home/.$rel")
done <"$here/FILES"
((${#rels[@]})) || die "FILES lists nothing"
# The bundle folders this package owns (removed on uninstall when empty).
bundles=("$home/.vst3/OrvaneZephyl.vst3/Contents/x86_64-linux" "$home/.vst3/OrvaneZephyl.vst3/Contents"
         "$home/.vst3/OrvaneZephyl.vst3" "$home/.lv2/OrvaneZephyl.lv2")

# What an earlier run recorded: path -> checksum.
declare -A recorded=()
if [[ -f "$record" ]]; then
    while IFS= read -r line; do
        [[ "$line" == \#* || -z "$line" ]] && continue
        recorded["${line#*  }"]="${line%%  *}"
    done <"$record"
fi

# Whether the file at a path is ours: this package's own, or what we wrote there before.
ours() { # <path> <package checksum>
    local path="$1" sum
    [[ -f "$path" && ! -L "$path" ]] || return 1
    sum="$(checksum "$path")"
    [[ "$sum" == "$2" || "$sum" == "${recorded[$path]:-}" ]]
}

do_list() {
    local i status=0 path
    for i in "${!rels[@]}"; do
        path="${targets[$i]}"
        if [[ ! -e "$path" && ! -L "$path" ]]; then
            say "missing    $(shown "$path")"
            status=1
        elif [[ -f "$path" && ! -L "$path" && "$(checksum "$path")" == "${sums[$i]}" ]]; then
            say "installed  $(shown "$path") ($VERSION)"
        elif [[ -n "${recorded[$path]:-}" ]] && ours "$path" "${sums[$i]}"; then
            say "installed  $(shown "$path") (another version)"
        else
            say "foreign    $(shown "$path") (not written by this installer)"
            status=1
        fi
    done
    return "$status"
}

do_install() {
    local i path dir conflicts=() written=() unchanged=()
    # Check the package first: a damaged download installs nothing.
    for i in "${!rels[@]}"; do
        [[ -f "$here/${rels[$i]}" ]] || die "the package lacks ${rels[$i]}: unpack the whole archive"
        [[ "$(checksum "$here/${rels[$i]}")" == "${sums[$i]}" ]] || die "${rels[$i]} in the package is damaged"
    done
    for i in "${!rels[@]}"; do
        path="${targets[$i]}"
        # A folder in the way is never removed, not even with --force.
        dir="$(dirname "$path")"
        while [[ "$dir" != "$home" && "$dir" != / ]]; do
            [[ -e "$dir" && ! -d "$dir" ]] && die "$(shown "$dir") is in the way (not a folder); move it and run again"
            dir="$(dirname "$dir")"
        done
        [[ -d "$path" && ! -L "$path" ]] && die "$(shown "$path") is a folder; move it and run again"
        if [[ -e "$path" || -L "$path" ]] && ! ours "$path" "${sums[$i]}"; then
            conflicts+=("$path")
        fi
    done
    if ((${#conflicts[@]})) && [[ "$force" != yes ]]; then
        for path in "${conflicts[@]}"; do
            say "refusing to replace $(shown "$path"): it is not a file this installer wrote" >&2
        done
        die "nothing was installed; move those files away, or run again with --force to replace them"
    fi

    for i in "${!rels[@]}"; do
        path="${targets[$i]}"
        if [[ -f "$path" && ! -L "$path" && "$(checksum "$path")" == "${sums[$i]}" ]]; then
            unchanged+=("$path")
            continue
        fi
        mkdir -p "$(dirname "$path")"
        # Written beside the target and renamed over it, so a host never sees half a file.
        cp "$here/${rels[$i]}" "$path.install-tmp"
        chmod "$([[ "$path" == *.ttl ]] && echo 644 || echo 755)" "$path.install-tmp"
        rm -f "$path"
        mv -f "$path.install-tmp" "$path"
        written+=("$path")
    done
    # Files an earlier version recorded that this one no longer has, if still as we left them.
    local old keep
    for old in "${!recorded[@]}"; do
        keep=no
        for path in "${targets[@]}"; do [[ "$path" == "$old" ]] && keep=yes; done
        if [[ "$keep" == no && -f "$old" && "$(checksum "$old")" == "${recorded[$old]}" ]]; then
            rm -f "$old"
            say "removed    $(shown "$old") (from an earlier version)"
        fi
    done

    # Say only what is really there.
    for i in "${!rels[@]}"; do
        [[ -f "${targets[$i]}" && "$(checksum "${targets[$i]}")" == "${sums[$i]}" ]] ||
            die "$(shown "${targets[$i]}") does not hold what was written (disk full?)"
    done
    mkdir -p "$record_dir"
    {
        say "# OrvaneZephyl $VERSION, installed by install.sh; used by install.sh --uninstall"
        for i in "${!rels[@]}"; do say "${sums[$i]}  ${targets[$i]}"; done
    } >"$record.tmp"
    if cmp -s "$record.tmp" "$record"; then rm -f "$record.tmp"; else mv -f "$record.tmp" "$record"; fi

    for path in "${written[@]}"; do say "wrote      $(shown "$path")"; done
    for path in "${unchanged[@]}"; do say "up to date $(shown "$path")"; done
    say "OrvaneZephyl $VERSION is installed: CLAP in ~/.clap, VST3 in ~/.vst3, LV2 in ~/.lv2, VST 2 in ~/.vst" \
        "(${#written[@]} files written, ${#unchanged[@]} already up to date). Rescan plug-ins in your host."
}

do_uninstall() {
    local i path candidates=() removed=() kept=() seen
    declare -A expected=()
    for i in "${!rels[@]}"; do
        candidates+=("${targets[$i]}")
        expected["${targets[$i]}"]="${sums[$i]}"
    done
    for path in "${!recorded[@]}"; do
        seen=no
        for i in "${candidates[@]}"; do [[ "$i" == "$path" ]] && seen=yes; done
        [[ "$seen" == yes ]] || candidates+=("$path")
    done
    for path in "${candidates[@]}"; do
        [[ -e "$path" || -L "$path" ]] || continue
        if [[ -d "$path" && ! -L "$path" ]]; then
            kept+=("$path")
        elif ours "$path" "${expected[$path]:-none}" || [[ "$force" == yes ]]; then
            rm -f "$path"
            [[ -e "$path" || -L "$path" ]] && die "could not remove $(shown "$path")"
            removed+=("$path")
        else
            kept+=("$path")
        fi
    done
    for path in "${bundles[@]}"; do
        [[ -d "$path" ]] && rmdir "$path" 2>/dev/null || true
    done
    rm -f "$record"
    rmdir "$record_dir" 2>/dev/null || true

    for path in "${removed[@]}"; do say "removed    $(shown "$path")"; done
    for path in "${kept[@]}"; do say "kept       $(shown "$path") (not written by this installer; --force removes it)"; done
    for path in "${bundles[@]}"; do
        [[ -d "$path" ]] && say "kept       $(shown "$path")/ (it holds other files)"
    done
    if ((${#removed[@]} == 0)); then
        say "OrvaneZephyl was not installed for this user: nothing removed."
    else
        say "OrvaneZephyl is uninstalled (${#removed[@]} files removed)."
    fi
}

case "$mode" in
    install) do_install ;;
    list) do_list ;;
    uninstall) do_uninstall ;;
esac
