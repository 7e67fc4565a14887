#!/bin/sh
# Checks one aspect of what scripts/package made: the binary package's control fields, its files, its executable's
# hardening, lintian's verdict on the whole upload, its desktop entry, its AppStream metadata, the software
# catalogue made from it, or the unit tests' run in the build's log.
# Usage: verificar_pacote.sh control|contents|hardening|lintian|desktop|appstream|compose|tests PACKAGE VERSION UPSTREAM
# (VERSION is the Debian version, debian/changelog's; UPSTREAM the build's own, which must be its upstream part).
set -eu
aspecto=$1
pacote=$2
versao=$3
upstream=$4
raiz=$(cd "$(dirname "$0")/../.." && pwd)
pasta=$(dirname "$pacote")
arquitetura=$(dpkg --print-architecture)

trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
# The package's files and control files, unpacked as dpkg-shlibdeps expects a package being made.
arvore=$trabalho/debian/jogo
mkdir -p "$arvore"
dpkg-deb -R "$pacote" "$arvore"
executavel=$arvore/usr/libexec/jogo/jogo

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

precisa() {
    command -v "$1" >/dev/null || falhar "$1 is not installed, so this check cannot run (scripts/test installs it)"
}

case $aspecto in
control)
    igual Package jogo "$(campo Package)"
    # The changelog's version must be the build's own.
    igual Version "$versao" "$(campo Version)"
    igual "the Debian version's upstream part" "$upstream" "${versao%-*}"
    igual Architecture "$arquitetura" "$(campo Architecture)"
    igual Section games "$(campo Section)"
    # Depends must be what the packaged executable needs, as dpkg-shlibdeps finds it, the Allegro runtime among it.
    printf 'Source: jogo\n\nPackage: jogo\nArchitecture: any\n' >"$trabalho/debian/control"
    precisa=$(cd "$trabalho" && dpkg-shlibdeps -O debian/jogo/usr/libexec/jogo/jogo)
    igual Depends "${precisa#shlibs:Depends=}" "$(campo Depends)"
    case $(campo Depends) in
    *liballegro4.4*) ;;
    *) falhar "Depends does not name the Allegro runtime" ;;
    esac
    igual "the source package's format" "3.0 (quilt)" "$(sed -n 's/^Format: //p' "$pasta/jogo_$versao.dsc")"
    ;;
contents)
    igual "what build/package holds" "jogo-dbgsym_${versao}_$arquitetura.deb
jogo_$versao.debian.tar.xz
jogo_$versao.dsc
jogo_${versao}_$arquitetura.build
jogo_${versao}_$arquitetura.buildinfo
jogo_${versao}_$arquitetura.changes
jogo_${versao}_$arquitetura.deb
jogo_$upstream.orig.tar.xz" "$(LC_ALL=C ls -A "$pasta")"
    # The upstream tarball's entries belong to root, whoever packed them.
    igual "the upstream tarball's owners" "0/0" \
        "$(tar --numeric-owner -tvJf "$pasta/jogo_$upstream.orig.tar.xz" | awk '{ print $2 }' | sort -u)"
    # Every file but the folders, with its mode and owner: nothing missing, nothing of the build or the tests.
    igual "the package's files" "./usr/games/jogo -rwxr-xr-x root/root
./usr/libexec/jogo/jogo -rwxr-xr-x root/root
./usr/share/applications/jogo.desktop -rw-r--r-- root/root
./usr/share/doc/jogo/changelog.Debian.gz -rw-r--r-- root/root
./usr/share/doc/jogo/copyright -rw-r--r-- root/root
./usr/share/games/jogo/Arquivos/Imagens/Objeto1.bmp -rw-r--r-- root/root
./usr/share/icons/hicolor/128x128/apps/jogo.png -rw-r--r-- root/root
./usr/share/icons/hicolor/32x32/apps/jogo.png -rw-r--r-- root/root
./usr/share/icons/hicolor/64x64/apps/jogo.png -rw-r--r-- root/root
./usr/share/man/man6/jogo.6.gz -rw-r--r-- root/root
./usr/share/metainfo/org.example.jogo.metainfo.xml -rw-r--r-- root/root" \
        "$(dpkg-deb -c "$pacote" | awk '$1 !~ /^d/ { print $6, $1, $2 }' | LC_ALL=C sort)"
    cmp "$raiz/Arquivos/Imagens/Objeto1.bmp" "$arvore/usr/share/games/jogo/Arquivos/Imagens/Objeto1.bmp"
    for tamanho in 32 64 128; do
        icone=$arvore/usr/share/icons/hicolor/${tamanho}x$tamanho/apps/jogo.png
        fonte=$raiz/resources/icone_$tamanho.png
        [ "$tamanho" -ne 32 ] || fonte=$raiz/resources/icone.png
        cmp "$fonte" "$icone"
        case $(file -b "$icone") in
        "PNG image data, $tamanho x $tamanho,"*) ;;
        *) falhar "the ${tamanho}x$tamanho icon is not a PNG of that size" ;;
        esac
    done
    igual "the changelog's newest entry" "jogo ($versao) unstable; urgency=medium" \
        "$(gzip -dc "$arvore/usr/share/doc/jogo/changelog.Debian.gz" | sed -n 1p)"
    igual "the manual page's version" "\"jogo $upstream\"" \
        "$(gzip -dc "$arvore/usr/share/man/man6/jogo.6.gz" | sed -n 's/^\.TH JOGO 6 [^ ]* \("[^"]*"\).*/\1/p')"
    # The copyright file quotes LICENSE, as the machine-readable format wants it: each line indented by one space
    # and each empty line as " .".
    sed -n '/^Permission/,$p' "$raiz/LICENSE" | sed 's/^$/./; s/^/ /' >"$trabalho/licenca"
    sed -n '/^ Permission/,/^$/p' "$arvore/usr/share/doc/jogo/copyright" | sed '/^$/d' | cmp - "$trabalho/licenca" ||
        falhar "the copyright file's licence is not LICENSE's"
    ;;
hardening)
    # What Debian's hardening flags make of an executable, read from the binary itself: lintian notes only some of
    # these, and none of them is seen in play.
    precisa readelf
    cabecalhos=$(readelf -lW "$executavel")
    dinamica=$(readelf -dW "$executavel")
    case $cabecalhos in
    *"Elf file type is DYN"*) ;;
    *) falhar "the executable is not position-independent (pie)" ;;
    esac
    echo "$dinamica" | grep -q 'FLAGS_1.*PIE' || falhar "the executable is not marked PIE (pie)"
    echo "$cabecalhos" | grep -q GNU_RELRO || falhar "the executable has no read-only relocations (relro)"
    echo "$dinamica" | grep -q 'BIND_NOW\|FLAGS_1.*NOW' ||
        falhar "the executable binds lazily, so its RELRO is partial (bindnow)"
    echo "$cabecalhos" | grep -q 'GNU_STACK.* RW ' || falhar "the executable's stack is executable"
    readelf --dyn-syms -W "$executavel" | grep -q __stack_chk_fail ||
        falhar "the executable has no stack protector (stackprotector)"
    ;;
lintian)
    precisa lintian
    # The whole upload, source and binaries, as the archive would see it, with every tag lintian has. Warnings fail
    # too: each one lintian has for this package is a fault worth mending, but for the few below, which are true
    # and have their reasons. Its own temporary files go with the rest: lintian leaves some behind in TMPDIR.
    # It reads the upload from a copy in the temporary folder, since it misreads a path with letters outside ASCII.
    mkdir "$trabalho/upload"
    cp "$pasta"/* "$trabalho/upload/"
    TMPDIR=$trabalho lintian --pedantic --display-info --display-experimental --fail-on none \
        "$trabalho/upload/jogo_${versao}_$arquitetura.changes" >"$trabalho/lintian"
    cat "$trabalho/lintian"
    # A first upload closes its ITP bug, which cannot be filed before the project has a public home: until then
    # the changelog closes none (docs/packaging.md says what changes before an upload).
    aceitas='^W: jogo: initial-upload-closes-no-bugs '
    # Standards-Version is unstable's. A lintian that knows only an older policy (Debian 12's knows 4.6.2) says so,
    # and, before 4.7.3, still wants the Priority field that 4.7.3 tells a package to leave out.
    atual=$(sed -n 's/^W: jogo source: newer-standards-version .* (current is \(.*\))$/\1/p' "$trabalho/lintian")
    if [ -n "$atual" ]; then
        aceitas="$aceitas|^W: jogo source: newer-standards-version "
        if dpkg --compare-versions "$atual" lt 4.7.3; then
            aceitas="$aceitas|^W: jogo( source)?: recommended-field .*Priority"
        fi
    fi
    restantes=$(grep -E '^[EW]: ' "$trabalho/lintian" | grep -Ev "$aceitas" || true)
    [ -z "$restantes" ] || falhar "lintian has errors or warnings:
$restantes"
    ;;
desktop)
    precisa desktop-file-validate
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
appstream)
    precisa appstreamcli
    metadados=$arvore/usr/share/metainfo/org.example.jogo.metainfo.xml
    # Errors and warnings fail; its notes are shown. Debian 12's AppStream notes the <developer> tag that Debian
    # 13's asks for in place of the older <developer_name>.
    appstreamcli validate --no-net --pedantic --no-color "$metadados" || falhar "appstreamcli finds it invalid"
    # What a software centre starts and lists it by: the package's own desktop entry, and its version.
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metadados")
    [ -f "$arvore/usr/share/applications/$launchable" ] || falhar "the launchable $launchable is not in the package"
    grep -q "<release version=\"$upstream\"" "$metadados" || falhar "the metadata has no release $upstream"
    ;;
compose)
    precisa appstreamcli
    # What software centres list: the catalogue that Debian's archive composes from the package's files. Its
    # issues fail (an icon it cannot find leaves the game out); the game must be in it with its icon at 64 and
    # 128 pixels, which the centres show.
    catalogo=$trabalho/catalogo
    appstreamcli compose --no-color --no-net --print-report=full --origin=jogo --result-root="$catalogo" \
        --hints-dir="$trabalho/dicas" "$arvore" >"$trabalho/colorido" 2>&1 || {
        sed 's/\x1b\[[0-9;]*m//g' "$trabalho/colorido"
        falhar "appstreamcli compose failed"
    }
    # Its report comes in colour whatever it is told, and each issue indented under the component's name.
    sed 's/\x1b\[[0-9;]*m//g' "$trabalho/colorido" >"$trabalho/relato"
    cat "$trabalho/relato"
    if grep -Eq '^ *[EW]: ' "$trabalho/relato"; then
        falhar "appstreamcli compose has errors or warnings"
    fi
    xml=$(find "$catalogo" -name 'jogo.xml.gz')
    [ -n "$xml" ] || falhar "appstreamcli compose made no catalogue"
    gzip -dc "$xml" >"$trabalho/catalogo.xml"
    grep -q '<id>org.example.jogo</id>' "$trabalho/catalogo.xml" || falhar "the catalogue does not list the game"
    # The icon each size names must be in the catalogue's icons (PNG on Debian 12 and 13, JPEG XL later).
    for tamanho in 64 128; do
        icone=$(sed -n "s|.*<icon type=\"cached\" width=\"$tamanho\" height=\"$tamanho\">\([^<]*\)</icon>.*|\1|p" \
            "$trabalho/catalogo.xml")
        [ -n "$icone" ] || falhar "the catalogue lists the game without a ${tamanho}x$tamanho icon"
        [ -s "$(dirname "$xml")/../icons/jogo/${tamanho}x$tamanho/$icone" ] ||
            falhar "the catalogue's ${tamanho}x$tamanho icon $icone is not among its icons"
    done
    ;;
tests)
    # The unit tests ran at build time, in dh_auto_test, and passed, as the build's log says; with nocheck, none ran.
    registro="$pasta/jogo_${versao}_$arquitetura.build"
    case " ${DEB_BUILD_OPTIONS:-} ${DEB_BUILD_PROFILES:-} " in
    *" nocheck "*)
        ! grep -q "tests passed" "$registro" || falhar "the unit tests ran in a nocheck build"
        ;;
    *)
        grep -q "^100% tests passed, 0 tests failed out of [1-9]" "$registro" ||
            falhar "the build's log shows no passing run of the unit tests"
        ;;
    esac
    ;;
*)
    falhar "no such aspect: $aspecto"
    ;;
esac
