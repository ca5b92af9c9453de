#!/usr/bin/env bash
# Installs the Debian packages that building the formatter and the language server needs: the compiler, CMake, Ninja
# and the libraries they link. Quiet and quick when all is there.
set -euo pipefail
# Everything it and the package tools say goes to standard error: standard output belongs to the caller's command.
exec 1>&2

source "$(dirname "$0")/apt.sh"

packages=(
    cmake ninja-build g++ pkg-config
    nlohmann-json3-dev libtomlplusplus-dev libasio-dev libcli11-dev libfmt-dev
)

mapfile -t missing < <(missing_packages "${packages[@]}")
apt_install setup "${missing[@]}"
