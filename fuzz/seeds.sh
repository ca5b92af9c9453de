#!/usr/bin/env bash
# Builds the seed folders of the fuzz targets, out of the repository: seeds.sh OUT_DIR CORPUS_DIR TARGET...
# Scripts come from fuzz/seeds/script, the formatter's golden files and the game script corpus (up to 64 KB, the
# campaigns' input limit); configuration files from fuzz/seeds/config and the golden option folders; the linter's
# workspace view also gets fuzz/seeds/workspace (scripts and a manifest joined by NUL bytes), the manifest reader
# fuzz/seeds/manifest and the server's manifest fixtures, the server's message streams fuzz/seeds/protocol. Every
# saved regression input of a target is a seed of it too.
set -euo pipefail
fuzz="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$fuzz")"
out="${1:?usage: seeds.sh OUT_DIR CORPUS_DIR TARGET...}"
corpus="${2:?usage: seeds.sh OUT_DIR CORPUS_DIR TARGET...}"
shift 2
max_bytes=65536

# Copies each regular file under the existing folders among $3... into $1, named by its content so repeats
# collapse; $2 picks the files: "scripts" (all but .toml files) or "configs" (only .toml files).
collect() {
    local dest="$1" kind="$2"
    shift 2
    local folders=()
    for folder in "$@"; do
        if [[ -d "$folder" ]]; then folders+=("$folder"); fi
    done
    mkdir -p "$dest"
    if ((${#folders[@]} == 0)); then return; fi
    local filter=(! -name '*.toml')
    if [[ "$kind" == configs ]]; then filter=(-name '*.toml'); fi
    find "${folders[@]}" -type f "${filter[@]}" -size -$((max_bytes + 1))c -print0 |
        while IFS= read -r -d '' file; do
            cp "$file" "$dest/$(sha1sum "$file" | cut -c1-40)"
        done
}

rm -rf "$out"
for target in "$@"; do
    case "$target" in
    config) collect "$out/$target" configs "$fuzz/seeds/config" "$root/vorlen-lib/tests/golden" ;;
    manifest) collect "$out/$target" scripts "$fuzz/seeds/manifest" "$root/vorlen-lsp/tests/data" ;;
    lsp_protocol) collect "$out/$target" scripts "$fuzz/seeds/protocol" ;;
    *)
        collect "$out/$target" scripts "$fuzz/seeds/script" "$root/vorlen-lib/tests/golden" "$corpus"
        if [[ "$target" == lint_workspace ]]; then collect "$out/$target" scripts "$fuzz/seeds/workspace"; fi
        ;;
    esac
    # A saved regression input keeps its name, whatever its kind.
    if [[ -d "$fuzz/regressions/$target" ]]; then
        find "$fuzz/regressions/$target" -type f -exec cp {} "$out/$target/" \;
    fi
    echo "seeds: $target: $(find "$out/$target" -type f | wc -l) inputs"
done
