#!/usr/bin/env bash
# The LV2 bundle in real hosts from Debian packages, one check per call:
#   lv2_hosts.sh CHECK PLUGINS_DIR RENDER_EXE WAV_TOOL WORK_DIR
# CHECK is one of: validate list info render_file render_apply preset jalv_state exports.
# PLUGINS_DIR holds OrvaneZephyl.lv2; a folder of the work dir holding only a link to it becomes
# LV2_PATH, so only this build's bundle is seen (the other formats' plug-ins sit beside it).
# Renders are compared with the offline renderer's; a float WAV keeps every bit of both.
set -uo pipefail

check="$1" plugins="$2" render="$3" wav_tool="$4" work="$5"
bundle="$plugins/OrvaneZephyl.lv2"
uri="urn:orvane:zephyl"
rm -rf "$work" && mkdir -p "$work/lv2" && cd "$work" || exit 1
ln -s "$bundle" "$work/lv2/OrvaneZephyl.lv2" || exit 1
export LV2_PATH="$work/lv2"

fail() { echo "FAIL: $*" >&2; exit 1; }
need() { command -v "$1" >/dev/null || fail "$1 not found (Debian package $2)"; }

# The test signal: 4 s of float stereo at 48 kHz.
signal() { "$wav_tool" signal in.wav 4 48000 || fail "cannot write the test signal"; }
# program_name N: the factory program's name as the renderer lists it.
program_name() { "$render" --list-presets | awk -v n="$1" '$1 == n' | sed -E 's/^ *[0-9]+  //; s/ {2,}.*//; s/ +$//'; }

case "$check" in
validate)
    need lv2_validate sordi
    out="$(lv2_validate "$bundle"/*.ttl 2>&1)" || { echo "$out"; fail "lv2_validate exited non-zero"; }
    grep -q 'Found 0 errors' <<<"$out" || { echo "$out"; fail "lv2_validate found errors"; }
    echo "$out" | tail -n 1
    ;;
list)
    need lv2ls lilv-utils
    lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
    echo "lv2ls lists $uri"
    ;;
info)
    need lv2info lilv-utils
    lv2info "$uri" >info.txt 2>&1 || fail "lv2info failed"
    # One line per port: index, classes, symbol.
    awk '/^\tPort [0-9]+:/ { if (p != "") print p " " t " " s; p = $2; t = ""; s = "" }
         /lv2core#(Control|Audio|Input|Output)Port|atom#AtomPort/ { sub(/.*#/, ""); t = t $0 "," }
         /^\t\tSymbol:/ { s = $2 }
         END { if (p != "") print p " " t " " s }' info.txt >ports.txt
    controls="$(grep -E 'ControlPort,InputPort,|InputPort,ControlPort,' ports.txt | awk '{print $3}')"
    [[ "$(wc -l <<<"$controls")" == 48 ]] || { cat ports.txt; fail "not exactly 48 control inputs"; }
    expected="$("$render" --list-params | awk '{print $2}')"
    [[ "$controls" == "$expected" ]] || { diff <(echo "$controls") <(echo "$expected"); fail "control symbols are not the parameter names in order"; }
    grep -q 'Has latency: *yes' info.txt || fail "no latency port reported"
    presets="$(awk '/^\tPresets:/ {f = 1; sub(/^\tPresets:[[:space:]]*/, ""); if ($0 != "") print; next}
                    f && /^\t  / {sub(/^[[:space:]]+/, ""); print; next} f {exit}' info.txt | sort)"
    names="$("$render" --list-presets | sed -E 's/^ *[0-9]+  //; s/ {2,}.*//; s/ +$//' | sort)"
    [[ "$presets" == "$names" ]] || { diff <(echo "$presets") <(echo "$names") | head; fail "the presets are not the 160 programs"; }
    echo "48 control inputs named as the parameters, a latency port, $(wc -l <<<"$presets") presets"
    ;;
render_file)
    need lv2file lv2file
    signal
    # lv2file's default block is 512 frames; the renderer's too, but both are given.
    for block in 512 64; do
        lv2file -b "$block" -i in.wav -o "lv2_$block.wav" "$uri" >lv2file.log 2>&1 || { cat lv2file.log; fail "lv2file failed"; }
        "$render" in.wav "ren_$block.wav" --block "$block" >/dev/null || fail "renderer failed"
        "$wav_tool" compare "lv2_$block.wav" "ren_$block.wav" 0 || fail "lv2file at $block frames differs from the renderer"
    done
    lv2file -i in.wav -o lv2_default.wav "$uri" >/dev/null 2>&1 || fail "lv2file failed"
    "$wav_tool" compare lv2_default.wav ren_512.wav 0 || fail "lv2file's default block differs from the renderer's 512"
    "$wav_tool" sane lv2_512.wav in.wav || fail "the render is not sane"
    ;;
render_apply)
    need lv2apply lilv-utils
    signal
    lv2apply -i in.wav -o apply.wav "$uri" >apply.log 2>&1 || { cat apply.log; fail "lv2apply failed"; }
    "$wav_tool" sane apply.wav in.wav || fail "lv2apply's render is not sane"
    # Program 0 has no block-dependent stage: one-sample blocks give the 512-frame result.
    "$render" in.wav ren_512.wav --block 512 >/dev/null || fail "renderer failed"
    "$wav_tool" compare apply.wav ren_512.wav 1e-6 || fail "lv2apply's render is far from the 512-frame one"
    "$render" in.wav ren_1.wav --block 1 >/dev/null || fail "renderer failed"
    "$wav_tool" compare apply.wav ren_1.wav 0 || fail "lv2apply differs from the renderer at one-sample blocks"
    ;;
preset)
    need lv2file lv2file
    signal
    # Program 30 (the browser's 031) gates in sixteenths with steps of its own, which only its
    # state carries. A host without a transport runs the gate free, so both sides unsync it.
    name="$(program_name 031)"
    [[ -n "$name" ]] || fail "no name for program 30"
    lv2file -P "$name" -p Gt_Sync:0 -i in.wav -o preset.wav "$uri" >lv2file.log 2>&1 || { cat lv2file.log; fail "lv2file -P failed"; }
    "$render" in.wav ren_30.wav --preset 031 --param Gt_Sync=0 >/dev/null || fail "renderer failed"
    "$wav_tool" compare preset.wav ren_30.wav 0 || fail "the preset \"$name\" does not sound as program 30"
    "$render" in.wav ren_0.wav --preset 001 --param Gt_Sync=0 >/dev/null || fail "renderer failed"
    if "$wav_tool" compare preset.wav ren_0.wav 0 >/dev/null; then fail "the preset changed nothing"; fi
    echo "lv2file -P \"$name\" renders program 30"
    ;;
jalv_state)
    need jalv jalv
    need jackd jackd2
    # A state folder as a host saves it: the port values and the chunk, here program 30 with
    # DryWet at 0.33 and the gate's steps, loaded with jalv -l while JACK runs its audio thread.
    chunk="$(awk '/^<urn:orvane:zephyl:preset:30>/ {f = 1} f && /<urn:orvane:zephyl:state#chunk>/ {print; exit}' "$bundle/presets.ttl" |
        sed -E 's/.*#chunk> //')"
    [[ -n "$chunk" ]] || fail "no chunk for program 30 in presets.ttl"
    chunk="$(sed -E 's/^"(ORVANEZEPHYL_V2:[0-9]+:([^,]*,){29})[^,]*/"\10.330000/' <<<"$chunk")"
    ports="$(awk '/^<urn:orvane:zephyl:preset:30>/ {f = 1} f && /pset:value/ {print} f && /state:state/ {exit}' "$bundle/presets.ttl" |
        sed -E 's/(lv2:symbol "DryWet" ; pset:value )[0-9.e-]+/\10.33/')"
    mkdir -p state
    {
        echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .'
        echo '@prefix pset: <http://lv2plug.in/ns/ext/presets#> .'
        echo '@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .'
        echo '<state.ttl> a pset:Preset ; lv2:appliesTo <urn:orvane:zephyl> ; rdfs:seeAlso <state.ttl> .'
    } >state/manifest.ttl
    {
        echo '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .'
        echo '@prefix pset: <http://lv2plug.in/ns/ext/presets#> .'
        echo '@prefix state: <http://lv2plug.in/ns/ext/state#> .'
        echo '<> a pset:Preset ; lv2:appliesTo <urn:orvane:zephyl> ;'
        echo "    lv2:port ${ports%,}"
        echo "    ;  state:state [ <urn:orvane:zephyl:state#chunk> $chunk ] ."
    } >state/state.ttl
    server="zephyl_lv2_$$"
    export JACK_DEFAULT_SERVER="$server" JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
    jackd -n "$server" -d dummy -r 48000 -p 256 >jackd.log 2>&1 &
    jackd_pid=$!
    trap 'kill "$jackd_pid" 2>/dev/null; wait "$jackd_pid" 2>/dev/null' EXIT
    for _ in $(seq 50); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp >/dev/null 2>&1 || { cat jackd.log; fail "the dummy JACK server did not start"; }
    # jalv reads its commands from stdin; the pauses let its audio thread run between them.
    { sleep 1; echo controls; sleep 0.5; } |
        timeout 20 jalv -n zephyl_lv2 -l state "$uri" >jalv.log 2>&1
    grep -q 'DryWet = 0.330000' jalv.log || { cat jalv.log; fail "jalv did not load the saved state"; }
    grep -q 'Gt_En = 1.000000' jalv.log || { cat jalv.log; fail "jalv did not load the saved program's gate"; }
    grep -qiE 'error|failed' jalv.log && { cat jalv.log; fail "jalv reported an error"; }
    echo "jalv loaded the saved state"
    ;;
exports)
    symbols="$(nm -D --defined-only "$bundle/OrvaneZephyl.so" | awk '{print $3}')"
    [[ "$symbols" == "lv2_descriptor" ]] || fail "the binary exports more than lv2_descriptor: $symbols"
    echo "exports: $symbols"
    ;;
*)
    fail "unknown check $check"
    ;;
esac
