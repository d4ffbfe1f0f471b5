#!/usr/bin/env bash
# The Linux tarball as a user meets it: package.sh makes it from this build, it is unpacked and
# its install.sh installs into a temporary home; real hosts then find and load what it wrote
# (lilv's lv2ls and lv2info, Ardour's VST 2 and VST3 scanners, qtractor's CLAP scanner, and our
# probe, which runs audio through the installed CLAP and VST3), a second run changes nothing,
# files it did not write are refused (or replaced with --force), and --uninstall removes exactly
# what it installed.
#   linux_package_test.sh <native build> <zephyl_plugin_probe> <qtractor_plugin_scan> <scratch folder>
set -uo pipefail
build="$1" probe="$2" qtractor_scan="$3" scratch="$4"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

source "$root/tests/packaging/checks.sh"
same() { cmp -s "$1" "$2"; }

rm -rf "$scratch"
mkdir -p "$scratch"
version="$(sed -n 's/^#define ZEPHYL_VERSION_STRING "\(.*\)"$/\1/p' "$build/generated/zephyl_version.h")"
name="OrvaneZephyl-$version-linux-x86_64"

out="$("$root/scripts/package.sh" --dist "$scratch/dist" --native-build "$build" linux 2>&1)"
echo "$out"
tarball="$scratch/dist/$name.tar.gz"
check "package.sh made $name.tar.gz and said so" bash -c "[[ -f '$tarball' ]] && grep -qF 'made $tarball' <<<'$out'"
[[ -f "$tarball" ]] || exit 1
tar -xzf "$tarball" -C "$scratch" || exit 1
pkg="$scratch/$name"

# The files users get are the ones the tests of this build ran against.
plugins="$build/plugins"
declare -A installed_from=(
    [.clap/OrvaneZephyl.clap]="$plugins/OrvaneZephyl.clap"
    [.vst3/OrvaneZephyl.vst3/Contents/x86_64-linux/OrvaneZephyl.so]="$plugins/OrvaneZephyl.vst3/Contents/x86_64-linux/OrvaneZephyl.so"
    [.lv2/OrvaneZephyl.lv2/manifest.ttl]="$plugins/OrvaneZephyl.lv2/manifest.ttl"
    [.lv2/OrvaneZephyl.lv2/OrvaneZephyl.ttl]="$plugins/OrvaneZephyl.lv2/OrvaneZephyl.ttl"
    [.lv2/OrvaneZephyl.lv2/presets.ttl]="$plugins/OrvaneZephyl.lv2/presets.ttl"
    [.lv2/OrvaneZephyl.lv2/OrvaneZephyl.so]="$plugins/OrvaneZephyl.lv2/OrvaneZephyl.so"
    [.vst/OrvaneZephyl.so]="$plugins/OrvaneZephyl.so"
)

# ---- a first installation into an empty home ----
export HOME="$scratch/home"
unset XDG_DATA_HOME
mkdir -p "$HOME"
out="$("$pkg/install.sh" 2>&1)"
status=$?
echo "$out"
check "install.sh succeeds" test "$status" -eq 0
for rel in "${!installed_from[@]}"; do
    check "~/$rel is the build's file" same "$HOME/$rel" "${installed_from[$rel]}"
    check "install.sh says it wrote ~/$rel" contains "$out" "wrote      ~/$rel"
done
check "the plug-in binaries are executable" test -x "$HOME/.clap/OrvaneZephyl.clap" -a -x "$HOME/.vst/OrvaneZephyl.so"
check "install.sh names the version" contains "$out" "OrvaneZephyl $version is installed"
check "nothing else is written into the plug-in folders" \
    test "$(find "$HOME/.clap" "$HOME/.vst3" "$HOME/.lv2" "$HOME/.vst" -type f | wc -l)" -eq "${#installed_from[@]}"
list="$("$pkg/install.sh" --list)"
check "--list reports every file installed" bash -c "[[ \$(grep -c '^installed ' <<<'$list') -eq ${#installed_from[@]} ]]"

# ---- real hosts find what was installed ----
lv2_uri="$(sed -n 's/^<\([^>]*\)>.*/\1/p' "$HOME/.lv2/OrvaneZephyl.lv2/manifest.ttl" | head -n 1)"
lv2_list="$(LV2_PATH="$HOME/.lv2" lv2ls 2>&1)"
check "lv2ls finds $lv2_uri in ~/.lv2" contains "$lv2_list" "$lv2_uri"
lv2_info="$(LV2_PATH="$HOME/.lv2" lv2info "$lv2_uri" 2>&1)"
check "lv2info reads the installed bundle" contains "$lv2_info" "Name:              OrvaneZephyl"
check "lv2info loads the installed binary" contains "$lv2_info" "$HOME/.lv2/OrvaneZephyl.lv2/OrvaneZephyl.so"
check "the installed CLAP runs audio in our host" "$probe" clap "$HOME/.clap/OrvaneZephyl.clap"
check "the installed VST3 runs audio in our host" \
    "$probe" vst3 "$HOME/.vst3/OrvaneZephyl.vst3/Contents/x86_64-linux/OrvaneZephyl.so"
check "qtractor's scanner lists the installed CLAP" \
    "$root/tests/unit/clap_scan.sh" "$qtractor_scan" "$HOME/.clap/OrvaneZephyl.clap"
check "Ardour's VST3 scanner indexes the installed bundle" \
    "$root/tests/vst3/ardour_scan.sh" vst3 "$HOME/.vst3/OrvaneZephyl.vst3"
check "Ardour's VST 2 scanner indexes the installed plug-in" \
    "$root/tests/vst3/ardour_scan.sh" vst2 "$HOME/.vst/OrvaneZephyl.so"
export HOME="$scratch/home" # the scanners' scripts set their own, in their own processes

# ---- again: idempotent ----
before="$(find "$HOME" -type f -exec stat -c '%n %Y %i' {} + | sort)"
sleep 1
out="$("$pkg/install.sh" 2>&1)"
status=$?
check "a second install succeeds" test "$status" -eq 0
check "a second install writes nothing" lacks "$out" "wrote "
check "a second install says all is up to date" contains "$out" "(0 files written, ${#installed_from[@]} already up to date)"
check "a second install leaves every file as it was" \
    test "$before" == "$(find "$HOME" -type f -exec stat -c '%n %Y %i' {} + | sort)"

# ---- uninstall: what it wrote goes, what others put there stays ----
echo "a preset of the user's" >"$HOME/.lv2/OrvaneZephyl.lv2/user-preset.ttl"
out="$("$pkg/install.sh" --uninstall 2>&1)"
status=$?
echo "$out"
check "--uninstall succeeds" test "$status" -eq 0
for rel in "${!installed_from[@]}"; do
    check "--uninstall removed ~/$rel" test ! -e "$HOME/$rel"
    check "--uninstall says it removed ~/$rel" contains "$out" "removed    ~/$rel"
done
check "the VST3 bundle folder is gone" test ! -e "$HOME/.vst3/OrvaneZephyl.vst3"
check "a file the user added to the LV2 bundle stays" test -f "$HOME/.lv2/OrvaneZephyl.lv2/user-preset.ttl"
check "--uninstall says why the LV2 folder stays" contains "$out" "kept       ~/.lv2/OrvaneZephyl.lv2/ (it holds other files)"
check "the hosts' own folders stay" test -d "$HOME/.clap" -a -d "$HOME/.vst3" -a -d "$HOME/.lv2" -a -d "$HOME/.vst"
check "the install record is gone" test ! -e "$HOME/.local/share/OrvaneZephyl"
check "lv2ls no longer finds it" lacks "$(LV2_PATH="$HOME/.lv2" lv2ls 2>&1)" "$lv2_uri"
out="$("$pkg/install.sh" --uninstall 2>&1)"
check "a second --uninstall succeeds and removes nothing" \
    bash -c "[[ $? -eq 0 ]] && grep -qF 'nothing removed' <<<'$out'"
list="$("$pkg/install.sh" --list)"
check "--list fails when nothing is installed" bash -c "! '$pkg/install.sh' --list >/dev/null"
check "--list says what is missing" contains "$list" "missing    ~/.clap/OrvaneZephyl.clap"

# ---- someone else's file at one of the paths ----
export HOME="$scratch/home2"
mkdir -p "$HOME/.vst"
echo "another plug-in" >"$HOME/.vst/OrvaneZephyl.so"
out="$("$pkg/install.sh" 2>&1)"
status=$?
echo "$out"
check "install.sh refuses a file it did not write" test "$status" -ne 0
check "the refusal names the file" contains "$out" "refusing to replace ~/.vst/OrvaneZephyl.so"
check "the other file is untouched" grep -qx "another plug-in" "$HOME/.vst/OrvaneZephyl.so"
check "a refused install writes nothing at all" test ! -e "$HOME/.clap" -a ! -e "$HOME/.local/share/OrvaneZephyl"
ln -s /bin/true "$HOME/.vst/link.so"
mkdir -p "$HOME/.clap" && ln -s /bin/true "$HOME/.clap/OrvaneZephyl.clap"
out="$("$pkg/install.sh" 2>&1)"
check "install.sh refuses a symbolic link at a plug-in path" contains "$out" "refusing to replace ~/.clap/OrvaneZephyl.clap"
out="$("$pkg/install.sh" --force 2>&1)"
status=$?
echo "$out"
check "--force installs over them" test "$status" -eq 0
check "--force replaced the other file" same "$HOME/.vst/OrvaneZephyl.so" "$plugins/OrvaneZephyl.so"
check "--force replaced the link with the file" test -f "$HOME/.clap/OrvaneZephyl.clap" -a ! -L "$HOME/.clap/OrvaneZephyl.clap"
check "/bin/true was not written through the link" bash -c "! cmp -s /bin/true '$plugins/OrvaneZephyl.clap'"
# A file replaced after installation is not the installer's to remove.
echo "replaced by the user" >"$HOME/.vst/OrvaneZephyl.so"
out="$("$pkg/install.sh" --uninstall 2>&1)"
echo "$out"
check "--uninstall keeps a file someone replaced" grep -qx "replaced by the user" "$HOME/.vst/OrvaneZephyl.so"
check "--uninstall says it kept it" contains "$out" "kept       ~/.vst/OrvaneZephyl.so"
check "--uninstall removed the rest" test ! -e "$HOME/.clap/OrvaneZephyl.clap" -a ! -e "$HOME/.lv2/OrvaneZephyl.lv2"
check "an unrelated file in ~/.vst stays" test -L "$HOME/.vst/link.so"

# ---- an update from an earlier installation replaces its files ----
export HOME="$scratch/home3"
"$pkg/install.sh" >/dev/null || true
record="$HOME/.local/share/OrvaneZephyl/installed-files"
# Pretend ~/.vst's file came from an older version: other bytes, recorded with their checksum.
printf 'older build' >"$HOME/.vst/OrvaneZephyl.so"
old_sum="$(sha256sum "$HOME/.vst/OrvaneZephyl.so" | cut -d' ' -f1)"
sed -i "s|^[0-9a-f]*  $HOME/.vst/OrvaneZephyl.so\$|$old_sum  $HOME/.vst/OrvaneZephyl.so|" "$record"
out="$("$pkg/install.sh" 2>&1)"
status=$?
check "an earlier installation's file is updated without --force" test "$status" -eq 0
check "the update wrote the new file" same "$HOME/.vst/OrvaneZephyl.so" "$plugins/OrvaneZephyl.so"
check "the update says what it wrote" bash -c "grep -qF 'wrote      ~/.vst/OrvaneZephyl.so' <<<'$out' && grep -qF '(1 files written' <<<'$out'"

# ---- a damaged package installs nothing ----
export HOME="$scratch/home4"
cp -r "$pkg" "$scratch/damaged"
printf 'x' >>"$scratch/damaged/lv2/OrvaneZephyl.lv2/presets.ttl"
out="$("$scratch/damaged/install.sh" 2>&1)"
check "a damaged package is refused" bash -c "! '$scratch/damaged/install.sh' >/dev/null 2>&1"
check "the refusal names the damaged file" contains "$out" "lv2/OrvaneZephyl.lv2/presets.ttl in the package is damaged"
check "a damaged package writes nothing" test ! -e "$HOME/.clap" -a ! -e "$HOME/.lv2"

finish "$scratch"
