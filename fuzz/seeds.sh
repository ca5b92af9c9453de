#!/usr/bin/env bash
# Builds the seed folders of the fuzz targets, out of the repository: seeds.sh OUT_DIR CORPUS_DIR TARGET...
# Each target's folder OUT_DIR/<target> gets the files of its seed folders in targets.txt (up to 64 KB, the
# campaigns' input limit) and its saved regression inputs. Only the named targets' folders are rebuilt, so campaigns
# of other targets on the same OUT_DIR keep theirs.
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
    if ((${#folders[@]} == 0)); then return; fi
    local filter=(! -name '*.toml')
    if [[ "$kind" == configs ]]; then filter=(-name '*.toml'); fi
    find "${folders[@]}" -type f "${filter[@]}" -size -$((max_bytes + 1))c -print0 |
        while IFS= read -r -d '' file; do
            cp "$file" "$dest/$(sha1sum "$file" | cut -c1-40)"
        done
}

for target in "$@"; do
    read -r _ _ _ kind seed_folders < <(awk -v name="$target" '$1 == name' "$fuzz/targets.txt") ||
        { echo "seeds: unknown fuzz target: $target" >&2; exit 2; }
    folders=()
    for folder in $seed_folders; do
        if [[ "$folder" == corpus ]]; then folders+=("$corpus"); else folders+=("$root/$folder"); fi
    done
    rm -rf "${out:?}/$target"
    mkdir -p "$out/$target"
    collect "$out/$target" "$kind" "${folders[@]}"
    # A saved regression input keeps its name, whatever its kind.
    if [[ -d "$fuzz/regressions/$target" ]]; then
        find "$fuzz/regressions/$target" -type f -exec cp {} "$out/$target/" \;
    fi
    echo "seeds: $target: $(find "$out/$target" -type f | wc -l) inputs"
done
