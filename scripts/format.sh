#!/usr/bin/env bash
# Sets up the machine, builds the release programs into build/release and runs tarnwick with the given arguments,
# for example: scripts/format.sh -r -c path/to/vscripts
# Standard output is tarnwick's alone. Each step is named on standard error as it starts, the build with its [k/n]
# progress; a step that fails shows its log there.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"

say() {
    echo "format.sh: $*" >&2
}

say "checking the packages"
# The set-up's messages go straight to standard error: it names what it installs, and sudo may ask for a password.
bash "$root/scripts/setup.sh" || {
    say "setting up failed"
    exit 1
}

log="$(mktemp)"
trap 'rm -f "$log"' EXIT

fail() {
    say "$1 failed; its log:"
    cat "$log" >&2
    exit 1
}

say "configuring $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTARNWICK_WERROR=OFF \
    >"$log" 2>&1 || fail configuring

say "building tarnwick (a first build takes minutes)"
# Only the build's progress lines reach standard error; its whole output goes to the log.
cmake --build "$build" --target tarnwick 2>&1 | tee "$log" | sed -un '/^\[[0-9]*\/[0-9]*\] /p' >&2 || fail building

rm -f "$log"
exec "$build/vorlen/tarnwick" "$@"
