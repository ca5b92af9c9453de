#!/usr/bin/env bash
# Builds the seed folders of the fuzz targets, out of the repository: seeds.sh OUT_DIR CORPUS_DIR TARGET...
# Each target's folder OUT_DIR/<target> gets the files of its seed folders in targets.txt (up to 64 KB, the
# campaigns' input limit), one copy of each content, under their paths in a subfolder named for the seed folder, and
# its saved regression inputs at its top. Only the named targets' folders are rebuilt, so campaigns of other targets on
# the same OUT_DIR keep theirs. A handful of processes per seed folder, whatever its number of files.
set -euo pipefail
fuzz="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$fuzz")"
out="${1:?usage: seeds.sh OUT_DIR CORPUS_DIR TARGET...}"
corpus="${2:?usage: seeds.sh OUT_DIR CORPUS_DIR TARGET...}"
shift 2
max_bytes=65536

# Copies the files of folder $3 that $2 picks ("scripts": all but .toml files; "configs": only .toml files) into $1,
# keeping their paths, except those whose content the target already has (the keys of `seen`).
collect() {
    local dest="$1" kind="$2" folder="$3"
    if [[ ! -d "$folder" ]]; then
        echo "seeds: no seed folder $folder" >&2
        return
    fi
    local filter=(! -name '*.toml')
    if [[ "$kind" == configs ]]; then filter=(-name '*.toml'); fi
    local kept=() record
    # Each record is the file's SHA-1, two blanks and its path.
    while IFS= read -r -d '' record; do
        if [[ -z "${seen[${record:0:40}]:-}" ]]; then
            seen[${record:0:40}]=1
            kept+=("${record:42}")
        fi
    done < <(cd "$folder" && find . -type f "${filter[@]}" -size -$((max_bytes + 1))c -print0 | xargs -0 -r sha1sum -z)
    if ((${#kept[@]} == 0)); then return; fi
    mkdir -p "$dest"
    printf '%s\0' "${kept[@]}" | (cd "$folder" && xargs -0 cp --parents -t "$dest")
}

for target in "$@"; do
    read -r _ _ _ kind seed_folders < <(awk -v name="$target" '$1 == name' "$fuzz/targets.txt") ||
        { echo "seeds: unknown fuzz target: $target" >&2; exit 2; }
    rm -rf "${out:?}/$target"
    mkdir -p "$out/$target"
    declare -A seen=()
    for folder in $seed_folders; do
        path="$root/$folder"
        if [[ "$folder" == corpus ]]; then path="$corpus"; fi
        collect "$(cd "$out/$target" && pwd)/${folder//\//_}" "$kind" "$path"
    done
    unset seen
    # A saved regression input keeps its name, whatever its kind.
    if [[ -d "$fuzz/regressions/$target" ]]; then
        find "$fuzz/regressions/$target" -type f -exec cp -t "$out/$target" {} +
    fi
    echo "seeds: $target: $(find "$out/$target" -type f | wc -l) inputs"
done
