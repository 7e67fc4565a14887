# Shared set-up of the scripts: installs the Debian packages that are missing, tells which LLVM release and whether
# Wine the machine's Debian release carries, configures and builds a CMake preset, and finds the machine's Debian
# suite and mirror. Sourced, not run; each script names the packages its own job needs.
set -eu

ROOT=$(cd "$(dirname "$0")/.." && pwd)
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}"

# What building and playing the game needs.
PACKAGES_GAME="cmake make g++ pkg-config liballegro4-dev"
# What drives the real game on a private X server: the tour, the end-to-end tests and the benchmarks.
PACKAGES_X="xvfb libx11-dev libxtst-dev zlib1g-dev"

# Runs a shell command as root: directly, else through sudo, else prints it after the reason given and ends.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        sh -c "$2"
    elif command -v sudo >/dev/null 2>&1; then
        sudo sh -c "$2"
    else
        echo "$1 Run as root:" >&2
        echo "  $2" >&2
        exit 1
    fi
}

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}

# Installs those of the named packages that are missing.
install_packages() {
    missing=""
    for package in "$@"; do
        installed "$package" || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    as_root "Some packages are missing." \
        "apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends$missing"
}

# Whether the machine's Debian release carries the package: installed, or offered by apt. A fresh machine, whose
# apt has no package lists yet, gets them first.
release_has() {
    installed "$1" && return 0
    if ! apt-cache policy 2>/dev/null | grep -q ' Packages$'; then
        as_root "apt has no package lists yet." "apt-get update" >/dev/null
    fi
    candidata=$(apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" { print $2 }')
    [ -n "$candidata" ] && [ "$candidata" != "(none)" ]
}

# The LLVM release whose clang, clang-format and clang-tidy the lint and the fuzzer use: the first of those that
# cmake/llvm.txt names (the releases the tree is kept clean under, in the order tried) that the machine's Debian
# release carries whole, so that one release always gives the same verdict. The build makes the same choice among
# those installed.
llvm_version() {
    for version in $(grep -v '^#' "$ROOT/cmake/llvm.txt"); do
        if release_has "clang-$version" && release_has "libclang-rt-$version-dev" &&
            release_has "clang-format-$version" && release_has "clang-tidy-$version"; then
            echo "$version"
            return 0
        fi
    done
    echo "This Debian release carries none of the LLVM releases the lint is kept clean under" \
        "($(grep -v '^#' "$ROOT/cmake/llvm.txt" | tr '\n' ' ' | sed 's/ $//'), in cmake/llvm.txt) whole." >&2
    return 1
}

# Wine, to play the Windows build, where the release carries it (Debian 12, 13 and unstable do; testing has none
# now): empty where it does not.
wine_packages() {
    if release_has wine && release_has wine64; then
        echo "wine wine64"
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

# Where the machine says what it is and where apt takes its packages from.
OS_RELEASE=/etc/os-release
APT_ETC=/etc/apt

# The apt entry for the suite $1, as "URI keyring", from the deb822 file or the one-line sources.list, whichever
# names that suite; nothing when neither does. The keyring is empty when none is named, or when the key is written
# inline in the deb822 file: apt's default keyrings then serve.
entrada_apt() {
    suite=$1
    for arquivo in "$APT_ETC/sources.list.d/debian.sources" "$APT_ETC/sources.list"; do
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
}

# The machine's own Debian suite, whose mirror the scripts fetch from: the codename os-release gives ("bookworm",
# "trixie") where the apt sources name it. Testing and unstable both give the next release's codename ("forky"),
# and their sources may name the suite by it or as "testing", "unstable" or "sid": then the first of those the
# sources name.
suite_da_maquina() {
    codinome=$(. "$OS_RELEASE" && echo "${VERSION_CODENAME:-}")
    for candidata in $codinome testing unstable sid; do
        if [ -n "$(entrada_apt "$candidata")" ]; then
            echo "$candidata"
            return 0
        fi
    done
    echo "$codinome"
}
SUITE_DA_MAQUINA=$(suite_da_maquina)

# The mirror of the machine's own Debian suite, as "URI keyring"; $1 names the script in the message when there is
# none.
espelho() {
    linha=$(entrada_apt "$SUITE_DA_MAQUINA")
    if [ -z "$linha" ]; then
        echo "$1: no Debian mirror for the suite \"$SUITE_DA_MAQUINA\" in $APT_ETC" >&2
        return 1
    fi
    echo "$linha"
}
