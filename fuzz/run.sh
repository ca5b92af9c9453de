#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 16 and runs each for the given number of seconds on all cores.
#   fuzz/run.sh [-j JOBS] [-p] [SECONDS] [TARGET...]
# SECONDS defaults to 120, the targets to all of them (targets.txt), JOBS, for the build and the fuzzer alike, to the
# number of cores; -p runs the targets at the same time, sharing the jobs, instead of one after the other. The targets
# are the project's own build with TARNWICK_FUZZ set, its libraries instrumented for the fuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer. Each target's seeds (seeds.sh) and growing corpus live in the build
# folder (FUZZ_BUILD_DIR, default build/fuzz) and its log in logs/ there; a new crash, leak or timeout input is kept as
# a regression file in fuzz/regressions/<target>/, which the regular test run replays.
set -euo pipefail
fuzz="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$fuzz")"

jobs="$(nproc)"
together=false
while (($# > 0)); do
    case "$1" in
    -j) jobs="$2"; shift 2 ;;
    -p) together=true; shift ;;
    *) break ;;
    esac
done
seconds="${1:-120}"
shift $(($# > 0 ? 1 : 0))

build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
corpus_dir="${TARNWICK_CORPUS_DIR:-$root/../shared/corpus}"

bash "$fuzz/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNWICK_FUZZ=ON -DTARNWICK_SANITIZE=address,undefined -DTARNWICK_CORPUS_DIR="$corpus_dir" >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then mapfile -t targets < <(awk '/^[a-z]/ { print $1 }' "$fuzz/targets.txt"); fi
bash "$fuzz/seeds.sh" "$build/seeds" "$corpus_dir" "${targets[@]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
mkdir -p "$build/logs"

# Runs one target for the campaign's time on $2 jobs and prints its last statistics and the inputs it saved.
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
        "$build/fuzz/fuzz_$target" "$build/corpus/$target" "$build/seeds/$target" \
            -fork="$target_jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
            -max_total_time="$seconds" -max_len=65536 -timeout=2 -rss_limit_mb=4096 \
            -dict="$dict" -artifact_prefix="$fuzz/regressions/$target/" -print_final_stats=1
    ) >"$log" 2>&1 || true
    echo "$target: $(grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || echo "no statistics, see $log")"
    comm -13 <(echo "$saved") <(ls "$fuzz/regressions/$target") | sed "s|^|new regression input: regressions/$target/|"
}

if $together; then
    share=$((jobs / ${#targets[@]}))
    for target in "${targets[@]}"; do
        campaign "$target" $((share > 0 ? share : 1)) &
    done
    wait
else
    for target in "${targets[@]}"; do
        campaign "$target" "$jobs"
    done
fi
