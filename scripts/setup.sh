#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Quiet and quick when all is there.
set -euo pipefail
# Everything it and the package tools say goes to standard error: standard output belongs to the caller's command.
exec 1>&2

source "$(dirname "$0")/apt.sh"

packages=(
    cmake ninja-build g++ pkg-config clang-format time
    nlohmann-json3-dev libtomlplusplus-dev libasio-dev libcli11-dev libfmt-dev
    libgtest-dev libgmock-dev libbenchmark-dev
)

mapfile -t missing < <(missing_packages "${packages[@]}")
apt_install setup "${missing[@]}"

# The language server's end-to-end tests: Node.js with npm and Neovim as real clients. Node.js may come from
# elsewhere than Debian's packages (its npm then comes with it), so only missing commands are installed.
e2e_packages=()
command -v node >/dev/null || e2e_packages+=(nodejs)
command -v npm >/dev/null || e2e_packages+=(npm)
command -v nvim >/dev/null || e2e_packages+=(neovim)
apt_install setup "${e2e_packages[@]}"

# The client packages, pinned by the lock file; installed again only when the lock file is newer than them.
e2e_dir="$(cd "$(dirname "$0")/.." && pwd)/vorlen-lsp/tests/e2e"
installed_lock="$e2e_dir/node_modules/.package-lock.json"
if [[ ! -f "$installed_lock" || "$e2e_dir/package-lock.json" -nt "$installed_lock" ]]; then
    echo "setup: installing the end-to-end client packages"
    npm ci --prefix "$e2e_dir" --no-audit --no-fund --loglevel=error >/dev/null
fi
