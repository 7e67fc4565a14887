#!/bin/sh
# Our patches to Allegro's source as scripts/windows applies them: a patch that applies exactly is taken; one whose
# hunks apply only with an offset or with fuzz, or that is already applied, is refused and named, since the source
# moved under it. $1 is the repository root.
set -eu
if ! command -v patch >/dev/null || ! command -v diff >/dev/null; then
    echo "skipped: needs patch and diff, which scripts/windows installs"
    exit 77
fi
eval "$(sed -n '/^aplicarPatch() {$/,/^}$/p' "$1/scripts/windows")"
# The names the refusal gives the source, which the function reads.
export ALLEGRO_FONTE=allegro4.4 ALLEGRO_VERSAO=teste
pasta=$(mktemp -d)
trap 'rm -rf "$pasta"' EXIT
falhas=0

# The source as the patch was made against, and the patch: one line changed among others.
linhas() {
    for n in 1 2 3 4 5 6 7 8 9; do
        echo "line $n"
    done
}
mkdir "$pasta/a" "$pasta/b"
linhas >"$pasta/a/fonte.c"
linhas | sed 's/^line 5$/line five/' >"$pasta/b/fonte.c"
(cd "$pasta" && diff -u a/fonte.c b/fonte.c >mudanca.patch) || true

# caso NAME EXPECTED: EXPECTED is "taken" or "refused", from a tree that the case has laid out in $pasta/arvore.
caso() {
    if saida=$(aplicarPatch "$pasta/mudanca.patch" "$pasta/arvore" 2>&1); then
        achado=taken
    elif echo "$saida" | grep -q "^scripts/windows: the patch mudanca.patch does not apply unchanged to allegro4.4 teste$"; then
        achado=refused
    else
        achado="refused without saying why: $saida"
    fi
    if [ "$achado" = "$2" ]; then
        echo "ok: $1"
    else
        echo "FAILED: $1: $achado, expected $2"
        falhas=$((falhas + 1))
    fi
    rm -rf "$pasta/arvore"
}

mkdir "$pasta/arvore"
linhas >"$pasta/arvore/fonte.c"
caso "the source it was made against" taken

mkdir "$pasta/arvore"
{ echo "line 0"; linhas; } >"$pasta/arvore/fonte.c"
caso "the source with a line more above the hunk: an offset" refused

mkdir "$pasta/arvore"
linhas | sed 's/^line 3$/line three/' >"$pasta/arvore/fonte.c"
caso "a context line changed: fuzz" refused

mkdir "$pasta/arvore"
cp "$pasta/b/fonte.c" "$pasta/arvore/fonte.c"
caso "already applied" refused

echo "$falhas failed"
[ "$falhas" -eq 0 ]
