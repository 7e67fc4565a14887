# Shared set-up of the scripts: installs the Debian packages that are missing, then configures and builds a CMake
# preset. Sourced, not run; each script names the packages its own job needs.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"

# What building and playing the game needs.
PACKAGES_GAME="cmake make g++ pkg-config liballegro4-dev"
# What drives the real game on a private X server: the tour, the end-to-end tests and the benchmarks.
PACKAGES_X="xvfb libx11-dev libxtst-dev zlib1g-dev"

# Installs those of the named packages that are missing: as root directly, else through sudo, else prints the
# command to run.
install_packages() {
    missing=""
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
            missing="$missing $package"
        fi
    done
    [ -z "$missing" ] && return 0
    command="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
    if [ "$(id -u)" -eq 0 ]; then
        sh -c "$command"
    elif command -v sudo >/dev/null 2>&1; then
        sudo sh -c "$command"
    else
        echo "Some packages are missing. Install them as root with:" >&2
        echo "  $command" >&2
        exit 1
    fi
}

# Configures a preset the first time, or again when asked to (after new packages), then builds what changed.
build_preset() {
    if [ ! -f "$ROOT/build/$1/CMakeCache.txt" ] || [ "${2:-}" = reconfigure ]; then
        (cd "$ROOT" && cmake --preset "$1" >/dev/null)
    fi
    (cd "$ROOT" && cmake --build --preset "$1")
}
