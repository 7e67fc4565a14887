#!/bin/sh
# The package built with Debian's nocheck profile where the test-only Build-Depends are not installed, as a builder
# without them builds it: GoogleTest's headers and CMake files hidden in a mount namespace of its own, so that the
# machine's packages stay as they are. It must build from a copy of the tree and give the very bytes of the full
# build's package. Usage: sem_testes.sh ROOT PACKAGE
set -eu
raiz=$1
pacote=$2
if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
    echo "skipped: hiding the test packages takes a mount namespace, which only root can make"
    exit 77
fi
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
mkdir "$pasta/jogo" "$pasta/vazia"
tar -C "$raiz" --exclude=./build --exclude=./.git -cf - . | tar -C "$pasta/jogo" -xf -

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
escondidas="/usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest /usr/lib/$multiarch/cmake/GTest"
escondidas="$escondidas /usr/lib/$multiarch/cmake/GMock"
# shellcheck disable=SC2016 # expanded by the shell inside the namespace
if ! ESCONDIDAS="$escondidas" DEB_BUILD_PROFILES=nocheck DEB_BUILD_OPTIONS=nocheck \
    unshare --mount --propagation private sh -c '
        vazia=$1
        shift
        for pasta in $ESCONDIDAS; do
            [ ! -d "$pasta" ] || mount --bind "$vazia" "$pasta"
        done
        exec "$@"' sh "$pasta/vazia" "$pasta/jogo/scripts/package" >"$pasta/registro" 2>&1; then
    tail -n 40 "$pasta/registro"
    echo "FAILED: the nocheck build does not build without the test packages"
    exit 1
fi
semTestes="$pasta/jogo/build/package/$(basename "$pacote")"
if ! cmp -s "$semTestes" "$pacote"; then
    echo "FAILED: the nocheck build's $(basename "$pacote") differs from the full build's"
    exit 1
fi
echo "ok: built without the test packages, the same bytes as the full build"
