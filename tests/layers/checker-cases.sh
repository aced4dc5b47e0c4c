# Shared by the checker tests: sourced after they set $check to the checker script. Each case
# builds a small source tree in a temporary folder and runs the checker on it; the failures are
# counted, and endCases reports them.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

expectPass() {
    if ! out="$(bash "$check" "$1" 2>&1)"; then
        echo "expected a pass for $1:"; echo "$out"; failures=$((failures + 1))
    fi
}

expectFail() { # root, text the report must hold
    if out="$(bash "$check" "$1" 2>&1)"; then
        echo "expected a failure for $1"; failures=$((failures + 1))
    elif ! grep -qF "$2" <<<"$out"; then
        echo "report for $1 lacks '$2':"; echo "$out"; failures=$((failures + 1))
    fi
}

endCases() { # what behaved
    if ((failures > 0)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "all $1 checks behaved"
}
