#!/usr/bin/env bash
# The binaries named link no editor, update-client or feedback code: none of their symbols, local
# ones included, comes from those layers. Ends with "N passed, N failed".
set -uo pipefail
passed=0 failed=0
for binary in "$@"; do
    if [[ ! -f "$binary" ]]; then
        echo "FAIL: $binary was not built"
        failed=$((failed + 1))
        continue
    fi
    symbols="$(nm -C "$binary" 2>/dev/null)"
    hits="$(grep -E 'zephyl::(EditorSession|EditorWindow|paintEditor|editorTick|FeedbackState|captureFeedback)|OrvaneUpdateShield::' <<<"$symbols" | head -n 5)"
    if [[ -z "$hits" ]] && grep -qE 'zephyl::(PluginCore|DspEngine)::' <<<"$symbols"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $binary links editor code (or no core):"
        echo "$hits"
    fi
done
echo "headless links: $passed passed, $failed failed"
((failed == 0))
