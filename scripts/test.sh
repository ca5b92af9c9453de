#!/usr/bin/env bash
# Sets up the machine with the test tools, checks the layout of the sources, builds with warnings as errors and runs
# every test under AddressSanitizer with UndefinedBehaviorSanitizer, then the tests of the code that runs threads under
# ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/setup_tests.sh

mapfile -t sources < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp')
if ((${#sources[@]} > 0)); then
    clang-format --dry-run -Werror "${sources[@]}"
fi

# Configures and builds `target` in `build` with the given sanitizers, then runs the tests, narrowed by the ctest
# arguments that follow.
run_tests() {
    local build="$1" sanitizers="$2" target="$3"
    shift 3
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_SANITIZE="$sanitizers" -DBUILD_TESTING=ON \
        -DTARNWICK_WERROR=ON >/dev/null
    cmake --build "$build" --target "$target"
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
}

run_tests "${BUILD_DIR:-build/sanitize}" address,undefined all
# ThreadSanitizer only where threads run: the command line's pool, the syntax tree's node pool (off under
# AddressSanitizer, so its tests run here), the language server and their tests.
run_tests "${TSAN_BUILD_DIR:-build/thread}" thread tarnwick_threaded -L threads
