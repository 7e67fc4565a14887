#!/bin/sh
# scripts/windows given an Allegro source that is not the one its description names, in a tree of its own with no
# library built: it stops before building anything, names the file and both sums, then the step that failed,
# ends with status 1, removes the bad files and leaves nothing in its temporary folder. $1 is the repository root.
set -eu
raiz=$1
for pacote in g++-mingw-w64-x86-64 strip-nondeterminism patch; do
    if ! dpkg-query -W -f '${Status}' "$pacote" 2>/dev/null | grep -q "ok installed"; then
        echo "skipped: needs $pacote, which scripts/windows installs"
        exit 77
    fi
done
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT

mkdir "$pasta/arvore" "$pasta/tmp"
cp -R "$raiz/scripts" "$raiz/cmake" "$raiz/packaging" "$pasta/arvore/"
suite=$(sh -c '. "$1/scripts/common.sh" && echo "$SUITE_DA_MAQUINA"' sh "$pasta/arvore")
fonte="$pasta/fonte/$suite"
mkdir -p "$fonte"
original=allegro4.4_4.4.3.1.orig.tar.gz
descricao=allegro4.4_4.4.3.1-3.dsc
printf 'not Allegro\n' >"$fonte/$original"
esperado=0000000000000000000000000000000000000000000000000000000000000000
cat >"$fonte/$descricao" <<FIM
Format: 3.0 (quilt)
Source: allegro4.4
Version: 2:4.4.3.1-3
Checksums-Sha256:
 $esperado 12 $original
FIM
obtido=$(sha256sum "$fonte/$original" | cut -d' ' -f1)

status=0
TMPDIR="$pasta/tmp" JOGO_FONTE_ALLEGRO="$pasta/fonte" "$pasta/arvore/scripts/windows" \
    >"$pasta/saida" 2>"$pasta/erro" || status=$?

falhas=0
falhar() {
    echo "FAILED: $1"
    falhas=$((falhas + 1))
}
[ "$status" -eq 1 ] || falhar "exit status $status, expected 1"
linhas=$(tail -n 2 "$pasta/erro")
[ "$linhas" = "scripts/windows: $original has SHA-256 $obtido, but $descricao gives \"$esperado\"
scripts/windows: failed while checking $original against $descricao (exit status 1)." ] ||
    falhar "its last words were not the two sums and the step: $(cat "$pasta/erro")"
if [ -e "$fonte/$original" ] || [ -e "$fonte/$descricao" ]; then
    falhar "the bad source was kept"
fi
[ ! -e "$pasta/arvore/build/allegro-windows/lib" ] || falhar "a library was built from it"
[ -z "$(ls -A "$pasta/tmp")" ] || falhar "it left $(ls -A "$pasta/tmp") in its temporary folder"
[ "$falhas" -eq 0 ] && echo "ok: refused the source, said why, and left nothing"
[ "$falhas" -eq 0 ]
