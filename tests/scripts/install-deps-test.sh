#!/usr/bin/env bash
# Runs scripts/install-deps.sh against stand-in system commands (dpkg-query, id, sudo, su,
# apt-get) and checks what it installs through which route, or what it tells the user.
set -uo pipefail
script="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# Makes a folder of stand-ins: dpkg-query says every package is installed unless MISSING names
# it; locale lists the tests' de_DE locale unless NO_LOCALE is set; apt-get, sudo and su record
# how they were called; id answers with UID_ANSWER and GROUPS_ANSWER.
stubs() {
    local bin="$work/bin-$1"
    shift
    mkdir -p "$bin"
    cat >"$bin/dpkg-query" <<'S'
#!/bin/bash
pkg="${@: -1}"
case " ${MISSING:-} " in *" $pkg "*) exit 1 ;; esac
printf 'install ok installed'
S
    cat >"$bin/apt-get" <<'S'
#!/bin/bash
echo "apt-get $*" >>"$LOG"
S
    cat >"$bin/locale" <<'S'
#!/bin/bash
[ -n "${NO_LOCALE:-}" ] || echo de_DE.utf8
S
    cat >"$bin/id" <<'S'
#!/bin/bash
case "$1" in -u) echo "${UID_ANSWER:-1000}" ;; -nG) echo "${GROUPS_ANSWER:-users}" ;; esac
S
    for tool in "$@"; do
        case "$tool" in
        sudo) printf '#!/bin/bash\n[ "$1" = -n ] && exit 1\necho "sudo $*" >>"$LOG"\n' >"$bin/sudo" ;;
        su) printf '#!/bin/bash\necho "su $*" >>"$LOG"\n' >"$bin/su" ;;
        esac
    done
    chmod +x "$bin"/*
    # The shell's own tools stay reachable; the stand-ins come first.
    for tool in bash grep tr cat mktemp rm env; do ln -sf "$(command -v $tool)" "$bin/$tool"; done
    echo "$bin"
}

check() { # name, condition text, result of the test
    if [ "$3" != 0 ]; then
        echo "FAILED: $1: $2"
        failures=$((failures + 1))
    else
        echo "ok: $1"
    fi
}

run() { # bin folder, then environment assignments; output in $work/out, calls in $work/log
    local bin="$1"
    shift
    : >"$work/log"
    env -i PATH="$bin" LOG="$work/log" "$@" bash "$script" </dev/null >"$work/out" 2>&1
    echo $?
}

bin=$(stubs plain sudo su)
status=$(run "$bin" UID_ANSWER=1000)
[ "$status" = 0 ] && [ ! -s "$work/log" ]
check "nothing missing: nothing is installed and no rights are asked for" "status $status, calls: $(cat "$work/log")" $?

status=$(run "$bin" UID_ANSWER=0 MISSING="cmake ninja-build")
[ "$status" = 0 ] && grep -q "apt-get install -y --no-install-recommends cmake ninja-build" "$work/log" &&
    ! grep -q sudo "$work/log"
check "root installs the missing packages itself" "status $status, calls: $(cat "$work/log")" $?

status=$(run "$bin" UID_ANSWER=1000 GROUPS_ANSWER="users sudo" MISSING="cmake")
[ "$status" = 0 ] && grep -q "^sudo bash -c apt-get update && .*install -y --no-install-recommends cmake" "$work/log"
check "a user of the sudo group installs through sudo" "status $status, calls: $(cat "$work/log")" $?

status=$(run "$bin" UID_ANSWER=0 NO_LOCALE=1)
[ "$status" = 0 ] && ! grep -q apt-get "$work/log" && grep -q "locale" "$work/out"
check "only the tests' locale missing: made without installing packages" "status $status, output: $(cat "$work/out")" $?

bin=$(stubs nosudo su)
status=$(run "$bin" UID_ANSWER=1000 MISSING="cmake")
[ "$status" = 1 ] && [ ! -s "$work/log" ] && grep -q "Run this as root" "$work/out" &&
    grep -q "apt-get install -y --no-install-recommends cmake" "$work/out"
check "without sudo and without a terminal for su: says what to run" "status $status, output: $(cat "$work/out")" $?

# On a terminal, su asks for the root password (script(1) gives the run a terminal).
if command -v script >/dev/null 2>&1; then
    : >"$work/log"
    ln -sf "$(command -v script)" "$bin/script"
    env -i PATH="$bin" LOG="$work/log" UID_ANSWER=1000 MISSING="cmake" script -qec "bash $script" /dev/null \
        >"$work/out" 2>&1
    status=$?
    [ "$status" = 0 ] && grep -q "^su root -c apt-get update && .*install -y --no-install-recommends cmake" "$work/log"
    check "without sudo, on a terminal: installs through su" "status $status, calls: $(cat "$work/log")" $?
fi

bin=$(stubs groupless sudo)
status=$(run "$bin" UID_ANSWER=1000 GROUPS_ANSWER="users" MISSING="cmake")
[ "$status" = 1 ] && ! grep -q "^sudo" "$work/log" && grep -q "Run this as root" "$work/out"
check "a user sudo does not know is not sent to sudo" "status $status, output: $(cat "$work/out")" $?

exit $((failures > 0))
