#!/usr/bin/env bash
# Sets up the machine, builds the release programs into build/release and runs tarnwick with the given arguments,
# for example: scripts/format.sh -r -c path/to/vscripts
# Standard output is tarnwick's alone: the set-up and the build write to a log, shown on standard error when they fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
log="$(mktemp)"
if ! (
    cd "$root" &&
        bash scripts/setup.sh &&
        cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release &&
        cmake --build build/release --target tarnwick
) >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
fi
rm -f "$log"
exec "$root/build/release/vorlen/tarnwick" "$@"
