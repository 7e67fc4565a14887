#!/bin/sh
# Checks one aspect of the Debian package that scripts/package made: its control fields, its files, lintian's
# verdict or its desktop entry.
# Usage: verificar_pacote.sh control|contents|lintian|desktop PACKAGE VERSION
set -eu
aspecto=$1
pacote=$2
versao=$3
raiz=$(cd "$(dirname "$0")/../.." && pwd)

trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
# The package's files and control files, unpacked as dpkg-shlibdeps expects a package being made.
arvore=$trabalho/debian/jogo
mkdir -p "$arvore"
dpkg-deb -R "$pacote" "$arvore"

falhar() {
    echo "FAIL: $*" >&2
    exit 1
}

igual() {
    [ "$2" = "$3" ] || falhar "$1: expected \"$2\", got \"$3\""
}

campo() {
    dpkg-deb -f "$pacote" "$1"
}

case $aspecto in
control)
    igual Package jogo "$(campo Package)"
    igual Version "$versao" "$(campo Version)"
    igual Architecture "$(dpkg --print-architecture)" "$(campo Architecture)"
    igual Section games "$(campo Section)"
    # Depends must be what the packaged executable needs, as dpkg-shlibdeps finds it, the Allegro runtime among it.
    printf 'Source: jogo\n\nPackage: jogo\nArchitecture: any\n' >"$trabalho/debian/control"
    precisa=$(cd "$trabalho" && dpkg-shlibdeps -O debian/jogo/usr/libexec/jogo/jogo)
    igual Depends "${precisa#shlibs:Depends=}" "$(campo Depends)"
    case $(campo Depends) in
    *liballegro4.4*) ;;
    *) falhar "Depends does not name the Allegro runtime" ;;
    esac
    ;;
contents)
    igual "what build/package holds" "$(basename "$pacote")" "$(ls -A "$(dirname "$pacote")")"
    # Every file but the folders, with its mode and owner: nothing missing, nothing of the build or the tests.
    igual "the package's files" "./usr/games/jogo -rwxr-xr-x root/root
./usr/libexec/jogo/jogo -rwxr-xr-x root/root
./usr/share/applications/jogo.desktop -rw-r--r-- root/root
./usr/share/doc/jogo/changelog.gz -rw-r--r-- root/root
./usr/share/doc/jogo/copyright -rw-r--r-- root/root
./usr/share/games/jogo/Arquivos/Imagens/Objeto1.bmp -rw-r--r-- root/root
./usr/share/icons/hicolor/32x32/apps/jogo.png -rw-r--r-- root/root
./usr/share/man/man6/jogo.6.gz -rw-r--r-- root/root" \
        "$(dpkg-deb -c "$pacote" | awk '$1 !~ /^d/ { print $6, $1, $2 }' | LC_ALL=C sort)"
    cmp "$raiz/Arquivos/Imagens/Objeto1.bmp" "$arvore/usr/share/games/jogo/Arquivos/Imagens/Objeto1.bmp"
    cmp "$raiz/resources/icone.png" "$arvore/usr/share/icons/hicolor/32x32/apps/jogo.png"
    case $(file -b "$arvore/usr/share/icons/hicolor/32x32/apps/jogo.png") in
    "PNG image data, 32 x 32,"*) ;;
    *) falhar "the icon is not a 32 x 32 PNG" ;;
    esac
    igual "the changelog's newest entry" "jogo ($versao) unstable; urgency=medium" \
        "$(gzip -dc "$arvore/usr/share/doc/jogo/changelog.gz" | sed -n 1p)"
    ;;
lintian)
    # Warnings fail too: each one lintian has for this package is a fault worth mending.
    # Its own temporary files go with the rest: lintian leaves some behind in TMPDIR.
    TMPDIR=$trabalho lintian --fail-on error,warning --display-info "$pacote"
    ;;
desktop)
    entrada=$arvore/usr/share/applications/jogo.desktop
    # Its hints fail too, so that the entry stays as clean as the validator can tell.
    relato=$(desktop-file-validate "$entrada" 2>&1) || falhar "desktop-file-validate: $relato"
    igual "desktop-file-validate's report" "" "$relato"
    valor() {
        sed -n "s/^$1=//p" "$entrada"
    }
    [ -x "$arvore$(valor Exec)" ] || falhar "Exec=$(valor Exec) is not the package's command"
    [ -f "$arvore/usr/share/icons/hicolor/32x32/apps/$(valor Icon).png" ] ||
        falhar "Icon=$(valor Icon) is not the package's icon"
    case ";$(valor Categories)" in
    *";Game;"*) ;;
    *) falhar "Categories=$(valor Categories) leaves it out of the Games menu" ;;
    esac
    ;;
*)
    falhar "no such aspect: $aspecto"
    ;;
esac
