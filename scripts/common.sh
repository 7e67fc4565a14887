# Shared set-up of the scripts: installs the Debian packages that are missing, configures and builds a CMake
# preset, and finds the machine's Debian mirror. Sourced, not run; each script names the packages its own job needs.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"

# The machine's own Debian suite ("bookworm", "trixie"), whose mirror the scripts fetch from.
SUITE_DA_MAQUINA=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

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

# Release files come out the same, byte for byte, from the same commit on the same Debian release, wherever the
# clone lies and whoever builds it: every time in them is SOURCE_DATE_EPOCH, which the compiler, the linker and
# CPack honour (a value the caller exports is kept); what CPack packs gets the same modes whatever the caller's
# umask; and the time zone is UTC, since a zip entry keeps its time in the local time of whoever packed it.
prepare_release() {
    umask 022
    export TZ=UTC
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        SOURCE_DATE_EPOCH=$(source_date)
    fi
    export SOURCE_DATE_EPOCH
    echo "Release files dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')" \
        "(SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)"
}

# git on this tree alone, even when it belongs to another user (a clone made by someone else, built as root).
tree_git() {
    git -c safe.directory="$ROOT" -C "$ROOT" "$@"
}

# The time of the commit checked out, when the tree is a git clone of its own. With local changes it is still the
# commit's time, but the files are not the commit's, so nobody can rebuild them from it. Without git, the newest
# file's time, so that the same unpacked tree still gives the same bytes.
source_date() {
    if command -v git >/dev/null 2>&1 && [ "$(tree_git rev-parse --show-toplevel 2>/dev/null)" = "$ROOT" ]; then
        if [ -n "$(tree_git status --porcelain --untracked-files=no)" ]; then
            echo "Warning: the tree has local changes, so these release files are not those of commit" \
                "$(tree_git rev-parse --short HEAD), whose time they carry." >&2
        fi
        tree_git log -1 --format=%ct
        return
    fi
    echo "Note: not a git clone; the release files carry the time of the newest file in $ROOT." >&2
    find "$ROOT" -path "$ROOT/build" -prune -o -type f -printf '%T@\n' | sort -n | tail -n 1 | cut -d. -f1
}

# The mirror of the machine's own Debian suite, as "URI keyring", from the deb822 file or the one-line sources.list,
# whichever names that suite; $1 names the script in the message when there is none. The keyring is empty when
# none is named, or when the key is written inline in the deb822 file: apt's default keyrings then serve.
espelho() {
    suite=$SUITE_DA_MAQUINA
    for arquivo in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
        [ -r "$arquivo" ] || continue
        case "$arquivo" in
            *.sources) linha=$(awk -v suite="$suite" '
                function fim() {
                    if (!achado && tipos ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " suite " ")) {
                        split(uris, u, " "); print u[1], chave; achado = 1
                    }
                    tipos = uris = suites = chave = ""
                }
                /^[ \t]*$/ { fim(); next }
                /^Types:/ { sub(/^Types:[ \t]*/, ""); tipos = $0 }
                /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
                /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
                /^Signed-By:[ \t]*\// { sub(/^Signed-By:[ \t]*/, ""); chave = $0 }
                END { fim() }' "$arquivo") ;;
            *) linha=$(awk -v suite="$suite" '
                $1 == "deb" {
                    chave = ""; i = 2
                    if ($2 ~ /^\[/) {
                        for (; i <= NF; i++) {
                            if ($i ~ /^\[?signed-by=/) {
                                chave = $i; sub(/^\[?signed-by=/, "", chave); sub(/\]$/, "", chave)
                            }
                            if ($i ~ /\]$/) { i++; break }
                        }
                    }
                    if ($(i + 1) == suite) { print $i, chave; exit }
                }' "$arquivo") ;;
        esac
        if [ -n "$linha" ]; then
            echo "$linha"
            return 0
        fi
    done
    echo "$1: no Debian mirror for the suite \"$suite\" in /etc/apt" >&2
    return 1
}
