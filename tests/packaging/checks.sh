# shellcheck shell=bash
# Sourced by the package tests: named checks that keep going after a failure, and the verdict.
failures=0
check() { # <description> <command...>: runs the command, reports, counts a failure
    local what="$1"
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures=$((failures + 1))
    fi
}
contains() { grep -qF -- "$2" <<<"$1"; }
lacks() { ! grep -qF -- "$2" <<<"$1"; }
# Ends the test: non-zero with the count of failed checks; on success the scratch folder goes.
finish() { # <scratch folder>
    if ((failures)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all $(basename "$0" .sh) checks passed"
    rm -rf "$1"
}
