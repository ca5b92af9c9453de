#!/usr/bin/env bash
# Installs what the libFuzzer build needs on top of the formatter's and server's build packages: clang 16 with its
# fuzzer runtime, the symbolizer its sanitizers call for named stacks (llvm-symbolizer-16, from llvm-16), and
# GoogleTest, GoogleMock and Google Benchmark, since the fuzz build configures the whole project with its tests.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"

source "$root/scripts/apt.sh"
packages=(clang-16 libclang-rt-16-dev llvm-16 libgtest-dev libgmock-dev libbenchmark-dev)
mapfile -t missing < <(missing_packages "${packages[@]}")
apt_install "fuzz setup" "${missing[@]}"
