#!/usr/bin/env bash
# Installs what the tests and benchmarks need on top of the build's packages (scripts/setup.sh): GoogleTest,
# Google Benchmark, clang-format, time, and the end-to-end tests' clients. Quiet and quick when all is there.
set -euo pipefail
# As in setup.sh: standard output belongs to the caller's command.
exec 1>&2

root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
source "$root/scripts/apt.sh"

packages=(libgtest-dev libgmock-dev libbenchmark-dev clang-format time)
mapfile -t missing < <(missing_packages "${packages[@]}")
apt_install "test setup" "${missing[@]}"

# The language server's end-to-end tests: Node.js with npm and Neovim as real clients. Node.js may come from
# elsewhere than Debian's packages (its npm then comes with it), so only missing commands are installed.
e2e_packages=()
command -v node >/dev/null || e2e_packages+=(nodejs)
command -v npm >/dev/null || e2e_packages+=(npm)
command -v nvim >/dev/null || e2e_packages+=(neovim)
apt_install "test setup" "${e2e_packages[@]}"

# The client packages, pinned by the lock file; installed again only when the lock file is newer than them.
e2e_dir="$root/vorlen-lsp/tests/e2e"
installed_lock="$e2e_dir/node_modules/.package-lock.json"
if [[ ! -f "$installed_lock" || "$e2e_dir/package-lock.json" -nt "$installed_lock" ]]; then
    echo "test setup: installing the end-to-end client packages"
    npm ci --prefix "$e2e_dir" --no-audit --no-fund --loglevel=error >/dev/null
fi
