#!/usr/bin/env bash
# Sets up the machine, checks the layout of the sources, builds with warnings as errors and runs every test twice:
# under AddressSanitizer with UndefinedBehaviorSanitizer, and under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp')
if ((${#sources[@]} > 0)); then
    clang-format --dry-run -Werror "${sources[@]}"
fi

run_tests() {
    local build="$1" sanitizers="$2"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE="$sanitizers" >/dev/null
    cmake --build "$build"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
}

run_tests "${BUILD_DIR:-build/sanitize}" address,undefined
run_tests "${TSAN_BUILD_DIR:-build/thread}" thread
