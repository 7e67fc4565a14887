#!/bin/sh
# The machine's Debian suite and its mirror as the scripts find them (scripts/common.sh), from an os-release and apt
# sources laid out as each Debian release has them; $1 is the repository root.
set -eu
. "$1/scripts/common.sh"

pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
OS_RELEASE="$pasta/os-release"
APT_ETC="$pasta/apt"
falhas=0

# caso NAME CODENAME EXPECTED: EXPECTED is "suite URI keyring" as found from the sources.list or debian.sources that
# the case writes into $APT_ETC, or "none" when no mirror is found.
caso() {
    echo "VERSION_CODENAME=$2" >"$OS_RELEASE"
    SUITE_DA_MAQUINA=$(suite_da_maquina)
    if linha=$(espelho teste 2>/dev/null); then
        achado=$(echo "$SUITE_DA_MAQUINA $linha" | sed 's/ *$//')
    else
        achado=none
    fi
    if [ "$achado" = "$3" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: found \"$achado\", expected \"$3\""
        falhas=$((falhas + 1))
    fi
    rm -rf "$APT_ETC"
}

fontes() {
    mkdir -p "$APT_ETC/sources.list.d"
    cat >"$APT_ETC/$1"
}

fontes sources.list.d/debian.sources <<'FIM'
Types: deb
URIs: http://espelho/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://espelho/debian-security
Suites: bookworm-security
Components: main
FIM
caso "Debian 12, deb822 sources" bookworm "bookworm http://espelho/debian /usr/share/keyrings/debian-archive-keyring.gpg"

fontes sources.list <<'FIM'
deb http://espelho/debian sid main
FIM
caso "unstable, whose os-release names the next release" forky "sid http://espelho/debian"

fontes sources.list <<'FIM'
deb [arch=amd64 signed-by=/chave.gpg] http://espelho/debian testing main
FIM
caso "testing named as such" forky "testing http://espelho/debian /chave.gpg"

fontes sources.list <<'FIM'
deb http://espelho/debian forky main
deb http://espelho/debian unstable main
FIM
caso "testing by its codename, unstable beside it" forky "forky http://espelho/debian"

fontes sources.list <<'FIM'
deb http://espelho/debian testing main
deb http://espelho/debian unstable main
FIM
caso "testing named as such, unstable beside it" forky "testing http://espelho/debian"

fontes sources.list <<'FIM'
deb http://outro/apt cloud-sdk-trixie main
deb-src http://espelho/debian trixie main
FIM
caso "no binary entry for the machine's suite" trixie none

fontes sources.list.d/debian.sources <<'FIM'
Types: deb-src
URIs: http://fontes/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://espelho/debian
Suites: bookworm
Components: main
FIM
caso "a deb822 stanza of sources only, before the binary one" bookworm "bookworm http://espelho/debian"

echo "$falhas failed"
[ "$falhas" -eq 0 ]
