#!/usr/bin/env bash
# Wall time and peak memory of `tarnwick -c -r` over the corpus, with one worker and with every processor.
#
#   bench/program_bench.sh [path/to/tarnwick] [corpus folder] [runs]
#
# Defaults: build/release/vorlen/tarnwick, ../shared/corpus beside the repository, 10 runs. Build the program in a
# Release folder first. One worker comes from running the program on one processor (taskset), which is how it picks
# its number of workers. The machine may be busy: each figure is the least of the runs (memory: also the most).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$root/build/release/vorlen/tarnwick}
corpus=${2:-$root/../shared/corpus}
runs=${3:-10}

if [[ ! -x $program ]]; then
    echo "program_bench: no program at $program (build the tarnwick target in Release first)" >&2
    exit 2
fi
if [[ ! -x /usr/bin/time ]]; then
    echo "program_bench: /usr/bin/time is missing (scripts/setup.sh installs it)" >&2
    exit 2
fi

# One line per run: elapsed seconds and peak resident memory in KB. The program's own status (1 when files would
# change) is not a failure of the measurement.
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
measure() {
    local i
    for ((i = 0; i < runs; i++)); do
        "$@" /usr/bin/time -f '%e %M' -o "$figures" "$program" -c -r "$corpus" >/dev/null 2>&1 || true
        tail -n 1 "$figures"
    done
}

report() {
    local label=$1
    shift
    measure "$@" | awk -v label="$label" -v runs="$runs" '
        NR == 1 { wall = $1; low = $2; high = $2 }
        { if ($1 < wall) wall = $1; if ($2 < low) low = $2; if ($2 > high) high = $2 }
        END { printf "%-12s wall %.2f s (least of %d)   peak memory %.1f-%.1f MB\n", label, wall, runs, low / 1024, high / 1024 }'
}

workers=$(nproc)
echo "tarnwick -c -r $corpus"
report "1 worker" taskset -c 0
report "$workers workers" env

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 2 --runs "$runs" --ignore-failure --style basic \
        -n "1 worker" "taskset -c 0 $program -c -r $corpus" \
        -n "$workers workers" "$program -c -r $corpus" 2>/dev/null
fi
