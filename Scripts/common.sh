# Sourced by every script. It leaves the working folder alone, so that a script's arguments keep their meaning.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Downloads and dependency builds, which outlive a checkout.
cache=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/velnor

fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

as_root() {
    if [[ $EUID -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# Installs those of the Debian packages that are missing.
need_packages() {
    command -v dpkg-query >/dev/null || {
        echo "This is not Debian: assuming that the equivalents of these packages are installed: $*" >&2
        return
    }
    local missing=() package
    for package; do
        dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || missing+=("$package")
    done
    [[ ${#missing[@]} -gt 0 ]] || return 0
    echo "Installing ${missing[*]}" >&2
    as_root apt-get -qq update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -qq install -y --no-install-recommends "${missing[@]}" >&2
}

library_packages=(g++ cmake ninja-build pkgconf libvigraimpex-dev libboost-dev libpng-dev libjpeg-dev libopenjp2-7-dev)
test_packages=(libgtest-dev libgmock-dev)
clang_packages=(clang libclang-rt-dev libomp-dev llvm)

# Prints what a command printed only if it fails.
quietly() {
    local output
    output=$("$@" 2>&1) || {
        echo "$output" >&2
        return 1
    }
}

# configure PRESET [CMAKE_OPTION...]. Under CI, warnings are errors.
configure() {
    local strict=OFF
    [[ -z ${CI:-} ]] || strict=ON
    quietly cmake -S "$root" --preset "$@" -DCMAKE_COMPILE_WARNING_AS_ERROR=$strict
}

# build PRESET [CMAKE_OPTION...], into build/PRESET
build() {
    echo "Building $1" >&2
    configure "$@"
    (cd "$root" && quietly cmake --build --preset "$1")
}
