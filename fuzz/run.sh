#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 16 and runs each for the given number of seconds.
#   fuzz/run.sh [-j JOBS] [-p] [SECONDS] [TARGET...]
# SECONDS defaults to 120 (a first operand that is not a number is a target), the targets to all of them
# (targets.txt), JOBS to the number of cores. The build runs at most JOBS compiler jobs. Without -p the targets run
# one after the other, each on JOBS fuzzing processes; with -p they share the JOBS processes: with no more targets
# than JOBS all run at once, the processes divided among them, otherwise JOBS targets run at once on one process
# each, the next starting when one ends. The targets are the project's own build with TARNWICK_FUZZ set, its
# libraries instrumented for the fuzzer under AddressSanitizer and UndefinedBehaviorSanitizer. Each target's seeds
# (seeds.sh) and growing corpus live in the build folder (FUZZ_BUILD_DIR, default build/fuzz) and its log in logs/
# there. A new crash, leak or timeout input is kept as a regression file in fuzz/regressions/<target>/, which the
# regular test run replays; after the campaign it runs once more on its own, and its whole report (the broken
# invariant and the symbolised stack) goes to the end of the target's log.
set -euo pipefail
fuzz="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$fuzz")"

usage() {
    echo "usage: fuzz/run.sh [-j JOBS] [-p] [SECONDS] [TARGET...]" >&2
    exit 2
}

jobs="$(nproc)"
together=false
while (($# > 0)); do
    case "$1" in
    -j) (($# > 1)) || usage; jobs="$2"; shift 2 ;;
    -j*) jobs="${1#-j}"; shift ;;
    -p) together=true; shift ;;
    -*) usage ;;
    *) break ;;
    esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: JOBS is not a positive number: $jobs" >&2; exit 2; }
seconds=120
if (($# > 0)) && [[ "$1" =~ ^[0-9]+$ ]]; then
    seconds="$1"
    shift
    ((seconds > 0)) || { echo "run.sh: SECONDS must be above 0" >&2; exit 2; }
fi
targets=("$@")
if ((${#targets[@]} == 0)); then mapfile -t targets < <(awk '/^[a-z]/ { print $1 }' "$fuzz/targets.txt"); fi
for target in "${targets[@]}"; do
    awk -v name="$target" '$1 == name { found = 1 } END { exit !found }' "$fuzz/targets.txt" ||
        { echo "run.sh: unknown fuzz target: $target" >&2; exit 2; }
done

build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
corpus_dir="${TARNWICK_CORPUS_DIR:-$root/../shared/corpus}"

bash "$fuzz/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_FUZZ=ON -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=address,undefined -DTARNWICK_CORPUS_DIR="$corpus_dir" >/dev/null
bash "$fuzz/seeds.sh" "$build/seeds" "$corpus_dir" "${targets[@]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
mkdir -p "$build/logs"

# The options of a campaign and of running one of its inputs again.
run_options=(-max_len=65536 -timeout=2 -rss_limit_mb=4096)

# Runs the saved input $2 of target $1 once more and adds its report to the log $3; prints the line that says why it
# failed. Fork mode drops the report of the process that found it.
report() {
    local target="$1" input="$2" log="$3"
    local output
    output="$(cd "$build" && "$build/fuzz/fuzz_$target" "${run_options[@]}" "$input" 2>&1)" &&
        output+=$'\n'"run.sh: the input did not fail when run again"
    printf '\n==== %s, run again:\n%s\n' "$input" "$output" >>"$log"
    grep -m 1 -E '^broken invariant:|^SUMMARY:|^run\.sh:' <<<"$output" || true
}

# Runs one target for the campaign's time on $2 fuzzing processes and prints its last statistics and the inputs it
# saved, each with why it failed.
campaign() {
    local target="$1" target_jobs="$2"
    local dict
    dict="$fuzz/$(awk -v name="$target" '$1 == name { print $3 }' "$fuzz/targets.txt")"
    mkdir -p "$build/corpus/$target" "$fuzz/regressions/$target"
    local log="$build/logs/$target.log"
    local saved
    saved="$(ls "$fuzz/regressions/$target")"
    echo "fuzz: $target for ${seconds}s on $target_jobs jobs (log: $log)"
    # Crashes, leaks and timeouts are kept and the campaign goes on, so one run can find several faults.
    (
        cd "$build"
        "$build/fuzz/fuzz_$target" "$build/corpus/$target" "$build/seeds/$target" "${run_options[@]}" \
            -fork="$target_jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
            -max_total_time="$seconds" -dict="$dict" -artifact_prefix="$fuzz/regressions/$target/"
    ) >"$log" 2>&1 || true
    echo "$target: $(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || echo "no statistics, see $log")"
    local name
    comm -13 <(echo "$saved") <(ls "$fuzz/regressions/$target") | while IFS= read -r name; do
        echo "new regression input: regressions/$target/$name: $(report "$target" "$fuzz/regressions/$target/$name" "$log")"
    done
}

if $together; then
    count=${#targets[@]}
    running=0
    for i in "${!targets[@]}"; do
        share=1
        if ((count <= jobs)); then share=$((jobs / count + (i < jobs % count ? 1 : 0))); fi
        if ((running == jobs)); then
            wait -n || true
            running=$((running - 1))
        fi
        campaign "${targets[$i]}" "$share" &
        running=$((running + 1))
    done
    wait
else
    for target in "${targets[@]}"; do
        campaign "$target" "$jobs"
    done
fi
