# Shared by the scripts, which source it. It moves to the project's root.

cd "$(dirname "${BASH_SOURCE[0]}")/.."

cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/horalog

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages <purpose>...: installs what scripts/packages.txt lists for them and is missing.
install_packages() {
    local purpose package missing=()
    for purpose in "$@"; do
        for package in $(sed -n "s/^$purpose //p" scripts/packages.txt); do
            [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] || missing+=("$package")
        done
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing ${missing[*]}" >&2
    # One unreachable source that is none of ours must not stop the installation.
    as_root apt-get update -qq >&2 || true
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
}

# build <preset> [<target>...]: warnings are errors in CI only, so that a newer compiler stops no user.
build() {
    local preset=$1
    shift
    cmake --preset "$preset" --log-level=WARNING -DCMAKE_COMPILE_WARNING_AS_ERROR="${CI:+ON}" >/dev/null
    cmake --build --preset "$preset" --target "${@:-all}"
}

# The web engine refuses to start its sandbox as root.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
