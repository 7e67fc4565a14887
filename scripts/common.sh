# Shared set-up of scripts/run, test, bench and lint: installs the Debian packages that are missing,
# then configures and builds a CMake preset. Sourced, not run.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

# Build, run, tests, end-to-end tests in Xvfb, sanitizers, fuzzing, lint, benchmarks and the Windows icon check.
PACKAGES="cmake make g++ pkg-config liballegro4-dev x11-utils
  libgtest-dev libbenchmark-dev xvfb xauth libx11-dev libxtst-dev zlib1g-dev
  clang clang-format clang-tidy libclang-rt-14-dev valgrind binutils-mingw-w64-x86-64"

install_missing() {
    missing=""
    for package in $PACKAGES; do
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

# Configures a preset the first time, then builds only what changed.
build_preset() {
    if [ ! -f "$ROOT/build/$1/CMakeCache.txt" ]; then
        (cd "$ROOT" && cmake --preset "$1")
    fi
    (cd "$ROOT" && cmake --build --preset "$1")
}
