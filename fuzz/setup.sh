#!/usr/bin/env bash
# Installs what the libFuzzer build needs on top of the regular build's packages: clang 16 and its fuzzer runtime.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

bash "$root/scripts/setup.sh"

source "$root/scripts/apt.sh"
packages=(clang-16 libclang-rt-16-dev)
mapfile -t missing < <(missing_packages "${packages[@]}")
apt_install "fuzz setup" "${missing[@]}"
