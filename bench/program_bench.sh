#!/usr/bin/env bash
# Wall time and peak memory of `tarnwick -c -r` over the corpus, with one worker and with every processor.
#
#   bench/program_bench.sh [path/to/tarnwick] [corpus folder] [runs] [switch]
#
# Defaults: build/release/vorlen/tarnwick, ../shared/corpus beside the repository, 10 runs, -c. With the switch -i each
# run rewrites a fresh copy of the corpus, made before it is timed. Build the program in a
# Release folder first. One worker comes from running the program on one processor (taskset), which is how it picks
# its number of workers. The machine may be busy: times are the median and the least of the runs; user and system
# time and minor page faults the median, peak memory the least and the most.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$root/build/release/vorlen/tarnwick}
corpus=${2:-$root/../shared/corpus}
runs=${3:-10}
switch=${4:--c}

if [[ ! -x $program ]]; then
    echo "program_bench: no program at $program (build the tarnwick target in Release first)" >&2
    exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "program_bench: /usr/bin/time is missing (scripts/setup_tests.sh installs it)" >&2
    exit 2
fi

# One line per run: elapsed, user and system seconds, minor page faults and peak resident memory in KB. The
# program's own status (1 when files would change) is not a failure of the measurement.
figures=$(mktemp)
copy=$(mktemp -d)
trap 'rm -rf "$figures" "$copy"' EXIT
measure() {
    local i target=$corpus
    for ((i = 0; i < runs; i++)); do
        if [[ $switch == -i ]]; then
            rm -rf "$copy/corpus"
            cp -r "$corpus" "$copy/corpus"
            target=$copy/corpus
        fi
        "$@" /usr/bin/time -f '%e %U %S %R %M' -o "$figures" "$program" "$switch" -r "$target" >/dev/null 2>&1 || true
        tail -n 1 "$figures"
    done
}

# The median of column $1 of the runs.
median() {
    sort -n -k "$1,$1" | awk -v column="$1" '{ values[NR] = $column } END { print values[int((NR + 1) / 2)] }'
}

report() {
    local label=$1
    shift
    local runs_file
    runs_file=$(mktemp)
    measure "$@" >"$runs_file"
    local least low high
    least=$(sort -n -k 1,1 "$runs_file" | head -n 1 | cut -d ' ' -f 1)
    low=$(sort -n -k 5,5 "$runs_file" | head -n 1 | cut -d ' ' -f 5)
    high=$(sort -n -k 5,5 "$runs_file" | tail -n 1 | cut -d ' ' -f 5)
    printf '%-12s wall %s s (median; least %s)   user %s s   system %s s   minor faults %s   peak memory %.1f-%.1f MB\n' \
        "$label" "$(median 1 <"$runs_file")" "$least" "$(median 2 <"$runs_file")" "$(median 3 <"$runs_file")" \
        "$(median 4 <"$runs_file")" "$(awk -v kb="$low" 'BEGIN { print kb / 1024 }')" "$(awk -v kb="$high" 'BEGIN { print kb / 1024 }')"
    rm -f "$runs_file"
}

workers=$(nproc)
echo "tarnwick $switch -r $corpus ($runs runs each)"
report "1 worker" taskset -c 0
report "$workers workers" env

if [[ $switch != -i ]] && command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs "$runs" --ignore-failure --style basic \
        -n "1 worker" "taskset -c 0 $program -c -r $corpus" \
        -n "$workers workers" "$program -c -r $corpus" 2>/dev/null
fi
