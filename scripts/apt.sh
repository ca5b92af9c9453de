# Debian package installation for the set-up scripts; sourced, not run.

# Prints, a line each, those of the given packages that are not installed.
missing_packages() {
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$p"
        fi
    done
}

# Installs the given packages (through sudo when not root), saying so after the caller's label; nothing when none.
apt_install() {
    local label="$1"
    shift
    (($# > 0)) || return 0
    local sudo_cmd=()
    if [[ $(id -u) -ne 0 ]]; then
        if ! command -v sudo >/dev/null; then
            echo "$label: installing needs root or sudo; as root: apt-get install $*"
            return 1
        fi
        sudo_cmd=(sudo)
    fi
    echo "$label: installing $* with apt-get${sudo_cmd:+ through sudo}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
