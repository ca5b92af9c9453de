#!/usr/bin/env bash
# Sets up the machine, builds the release programs into build/release and runs tarnwick with the given arguments,
# for example: scripts/format.sh -r -c path/to/vscripts
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
(
    cd "$root"
    bash scripts/setup.sh
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release --target tarnwick >/dev/null
)
exec "$root/build/release/vorlen/tarnwick" "$@"
