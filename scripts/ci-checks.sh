#!/usr/bin/env bash
# Every check CI runs once the packages are installed, stage by stage:
#   build        the program, tests, benchmarks and sample model (scripts/build.sh)
#   tests        the whole suite (scripts/test.sh, the README's test command)
#   layers       includes point downwards only (scripts/check-layers.sh)
#   alone        every source of the program, the tests and the benchmarks compiled on its own as
#                the default build does (no unity batches), checks only, with clang and the
#                precompiled headers; errors fail it (scripts/check-files-alone.sh, build-alone/)
#   asan-build   a clang build under AddressSanitizer and UndefinedBehaviorSanitizer, optimised
#                (-O1) as the libFuzzer harnesses need, with those harnesses (build-asan/)
#   asan-tests   the whole suite in that build; any finding or leak fails it (a program whose only
#                fault is a crash of the leak checker itself at exit runs once more)
#   fuzz         each harness on a copy of its seeds for a fixed number of runs from a fixed random
#                seed (MX_FUZZ_RUNS, 20000, or its own RUNS in fuzz/CMakeLists.txt for a harness
#                slow by design; MX_FUZZ_SEED, 1), so a run here repeats what CI ran; a crash or
#                hang fails it, and so does a harness that has not made its runs in
#                MX_FUZZ_SECONDS (600)
#   tsan         the tests of code that runs on several threads (the engine's query snapshots, the
#                long-job helper, the panel and report runs with their workers, the folder inbox,
#                the climate downloads, the detailed report run through the main window) built
#                alone under ThreadSanitizer (build-tsan/), with the libraries it cannot see into
#                suppressed (tests/sanitizers/tsan.supp)
#   format       clang-format over our sources (scripts/check-format.sh); MX_SKIP_FORMAT=1 skips it
# The sanitizer builds are unity builds (several sources per compile, see the root CMakeLists.txt),
# and so is build/ when .ci/run or scripts/build.sh makes it (the alone stage checks each source as
# a plain build compiles it); every test stage fails when it finds
# no tests. MX_JOBS=n sets how many compiles, test programs and
# harnesses run at once in every stage (default: every core). Without MX_JOBS the suites run two
# test programs per core: they spend half their time waiting for their virtual X servers, timers
# and local servers (MX_TEST_JOBS=n sets that number alone).
# Every stage runs even when an earlier one failed; a stage stops at its first failing command. The
# run fails when any stage failed (a stage that returns 77 was skipped). The end prints each stage's
# result, wall time and CPU time (user + system, its child processes included), and then the lines
# of each failed stage's output that say what failed, so the end of the log alone names the fault.
# Usage: scripts/ci-checks.sh [stage...]   (a prefix picks several: "asan" runs both asan stages)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${MX_JOBS:-$(nproc)}
testJobs=${MX_TEST_JOBS:-${MX_JOBS:-$((2 * $(nproc)))}}
export MX_JOBS=$jobs
fuzzSeconds=${MX_FUZZ_SECONDS:-600}
fuzzRuns=${MX_FUZZ_RUNS:-20000}
fuzzSeed=${MX_FUZZ_SEED:-1}

stage_build() { bash scripts/build.sh; }

stage_tests() { MX_TEST_JOBS=$testJobs bash scripts/test.sh; }

stage_layers() { bash scripts/check-layers.sh; }

stage_alone() { bash scripts/check-files-alone.sh build-alone; }

# Configures a clang tree for the sanitizers given: line tables are all a report needs for file
# and line in its stack traces, -O1 keeps the instrumented libraries fast, the test programs are
# compiled without optimisation (their own code is thin; it halves their compile), and the
# precompiled headers and unity batches keep the build small. Warnings fail the gcc build only:
# clang's differ a little.
configure_clang()
{
    local folder=$1 sanitizers=$2
    shift 2
    cmake -S . -B "$folder" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
        -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DMX_SANITIZE="$sanitizers" -DMX_UNITY=ON -DMX_BUILD_BENCH=OFF \
        -DMX_WERROR=OFF -DMX_TEST_PER_CASE=OFF -DMX_TEST_OPTIMISATION=-O0 "$@"
}

stage_asan_build()
{
    # The fuzz harnesses are built here too, on the same instrumented libraries (fuzzer-no-link adds
    # the coverage they need).
    configure_clang build-asan address,undefined,fuzzer-no-link -DMX_BUILD_FUZZ=ON
    cmake --build build-asan -j"$jobs"
}

asan_ctest()
{
    ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0 \
        ctest --test-dir build-asan --output-on-failure --no-tests=error -LE scripts -j"$testJobs" "$@"
}

# True when every failed test program of the last run failed only because LeakSanitizer's own
# tracer crashed at exit ("LeakSanitizer has encountered a fatal error", after all its tests
# passed): no failed test, no sanitizer report, no leak.
only_leak_checker_crashes()
{
    local log=build-asan/Testing/Temporary/LastTest.log
    local failed=build-asan/Testing/Temporary/LastTestsFailed.log
    [ -s "$failed" ] || return 1
    grep -q 'LeakSanitizer has encountered a fatal error' "$log" || return 1
    ! grep -Eq '^\[  FAILED  \]|ERROR: (AddressSanitizer|LeakSanitizer: detected)|runtime error:' "$log" &&
        (($(grep -c 'LeakSanitizer has encountered a fatal error' "$log") >= $(wc -l <"$failed")))
}

stage_asan_tests()
{
    # Qt, Mesa and fontconfig keep some allocations to the end of the process on purpose; those
    # are listed in tests/sanitizers/lsan.supp, every other leak fails the test program. The tests
    # of scripts (label scripts) ran in the tests stage; their code is not compiled.
    asan_ctest && return 0
    # The leak checker's tracer, which stops every thread of the ending process, now and then
    # crashes itself on a loaded machine. A program that failed only so runs once more; any other
    # failure stands.
    only_leak_checker_crashes || return 1
    echo "asan-tests: the leak checker itself crashed at exit; running those test programs again"
    asan_ctest --rerun-failed
}

# Runs one harness (followed by the runs it makes, "-" for MX_FUZZ_RUNS, and its seed folders) on a
# copy of its seeds in a temporary folder, so neither new inputs nor crash files land in the tree;
# prints its run count and time, and on failure the crash report and the input that caused it. The
# fixed seed and run count make the inputs tried the same on every machine, however loaded.
# An input that takes a minute counts as a hang (Collada instancing may take seconds under the
# sanitizers). Leaks are left to the test suite's leak checker: the import library the engine reads
# COB and STL files through leaks on malformed files by its design, both per input
# (-detect_leaks=0) and at the end of the process (ASAN_OPTIONS).
fuzz_one()
{
    local harness=$1 wanted=$2 work name seeds runs seconds
    shift 2
    [ "$wanted" = - ] && wanted=$fuzzRuns
    name=$(basename "$harness")
    work=$(mktemp -d)
    mkdir -p "$work/corpus" "$work/crashes"
    for seeds in "$@"; do
        cp -r "$seeds"/. "$work/corpus/"
    done
    if (cd "$work" && ASAN_OPTIONS=detect_leaks=0 "$harness" -seed="$fuzzSeed" -runs="$wanted" \
        -max_total_time="$fuzzSeconds" -timeout=60 -rss_limit_mb=4096 -detect_leaks=0 \
        -artifact_prefix="$work/crashes/" corpus >"$work/log" 2>&1); then
        runs=$(grep -Eo 'Done [0-9]+ runs' "$work/log" | tail -n1 | grep -Eo '[0-9]+')
        seconds=$(grep -Eo 'Done [0-9]+ runs in [0-9]+' "$work/log" | tail -n1 | grep -Eo '[0-9]+$')
        rm -rf "$work"
        if ((${runs:-0} < wanted)); then
            echo "$name: FAILED: ${runs:-no} of its $wanted runs in $fuzzSeconds s (a slower reader?)"
            return 1
        fi
        echo "$name: $runs runs in ${seconds:-?} s"
        return 0
    fi
    echo "$name: FAILED"
    tail -n 60 "$work/log"
    for crash in "$work"/crashes/*; do
        [ -f "$crash" ] && echo "input $(basename "$crash") (base64): $(base64 -w0 "$crash")"
    done
    rm -rf "$work"
    return 1
}

stage_fuzz()
{
    local list=build-asan/fuzz/targets.txt
    if [ ! -s "$list" ]; then
        echo "fuzz: no harness is listed in $list (run the asan-build stage first)"
        return 1
    fi
    export -f fuzz_one
    export fuzzSeconds fuzzRuns fuzzSeed
    # One harness per core at a time; each runs single-threaded.
    xargs -P "$jobs" -L 1 bash -c 'fuzz_one "$@"' fuzz_one <"$list"
}

stage_tsan()
{
    # Only the test program and the libraries it needs are built; the other test programs, the
    # program itself and the benchmarks are left out. Qt, Mesa and D-Bus are not instrumented: what
    # happens inside them is suppressed by tests/sanitizers/tsan.supp, every report with our code
    # in it fails the stage.
    configure_clang build-tsan thread -DMX_THREAD_TESTS=ON
    cmake --build build-tsan -j"$jobs" --target thread_tests
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp \
        ctest --test-dir build-tsan --output-on-failure --no-tests=error -L threads -j"$jobs"
}

stage_format()
{
    if [ "${MX_SKIP_FORMAT:-0}" = 1 ]; then
        echo "format: skipped (MX_SKIP_FORMAT=1); unset it to check the formatting"
        return 77
    fi
    bash scripts/check-format.sh
}

stages=(build tests layers alone asan-build asan-tests fuzz tsan format)
selected=()
for stage in "${stages[@]}"; do
    if (($# == 0)); then
        selected+=("$stage")
        continue
    fi
    for wanted in "$@"; do
        [[ $stage == "$wanted"* ]] && selected+=("$stage") && break
    done
done

echo "ci-checks: ${#selected[@]} stage(s), $jobs job(s) at once, $testJobs test program(s) at once"
summary=()
faults=()
failed=0
for stage in "${selected[@]}"; do
    echo
    echo "======== $stage"
    timeFile=$(mktemp)
    stageLog=$(mktemp)
    TIMEFORMAT="%R %U %S"
    # The stage runs in a subshell of a pipeline, not on the left of "||", where bash would ignore
    # its "set -e"; the status is taken inside the timed group, so time's report stays in its file.
    status=0
    { time {
        (set -e; "stage_${stage//-/_}") 2>&1 | tee "$stageLog"
        status=${PIPESTATUS[0]}
    }; } 2>"$timeFile"
    read -r wall user system <"$timeFile"
    rm -f "$timeFile"
    result=passed
    if ((status == 77)); then
        result=skipped
    elif ((status != 0)); then
        result=FAILED
        failed=1
        faults+=("-------- $stage (exit $status)")
        mapfile -t -O "${#faults[@]}" faults < <(grep -E 'FAILED|Failed|failed|error:|ERROR|SUMMARY|Expected|Which is|Value of|Actual' \
            "$stageLog" | grep -v '^\[ *[0-9]*%\]' | cut -c1-400 | tail -n 40)
    fi
    rm -f "$stageLog"
    summary+=("$(awk -v s="$stage" -v r="$result" -v w="$wall" -v u="$user" -v y="$system" \
        'BEGIN { printf "%-11s %-7s wall %7.1f s   cpu %8.1f s", s, r, w, u + y }')")
done

echo
echo "======== summary"
printf '%s\n' "${summary[@]}"
if ((failed)); then
    echo
    echo "======== what failed (each failed stage's lines that name the fault; the whole output is above)"
    printf '%s\n' "${faults[@]}"
fi
exit $failed
