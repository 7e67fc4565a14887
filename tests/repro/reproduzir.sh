#!/bin/sh
# Builds the Debian packages and the Windows zip twice, from two clones of the commit checked out that differ in
# path, file system, umask, time zone, locale and time of day, and fails unless each pair (the upstream tarball,
# the source package's .dsc, the .deb and its -dbgsym, the zip, and the static Allegro under the zip) are the same
# bytes; diffoscope, where installed, shows what differs.
# Usage: reproduzir.sh ROOT FAKETIME [DIFFOSCOPE]
set -eu
raiz=$1
faketime=$2
diffoscope=${3:-}

temporaria=$(mktemp -d)
outra=$temporaria
# A build under way runs in a session of its own, so that an interrupted test ends it whole before removing its
# files.
construcao=""
terminar() {
    if [ -n "$construcao" ]; then
        kill -TERM -- "-$construcao" 2>/dev/null || true
        wait "$construcao" 2>/dev/null || true
    fi
    rm -rf "$temporaria" "$outra"
}
trap terminar EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The second clone lies in memory (tmpfs) where the machine has it, so that the two list folders in different
# orders and give folders different sizes.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    outra=$(mktemp -d -p /dev/shm)
fi

commit=$(git -C "$raiz" rev-parse HEAD)
# Allegro's source, downloaded once already by the tree's own scripts/windows, is shared; without it the first
# clone downloads it and the second uses that.
fonte="$raiz/build/allegro-windows/fonte"
if [ -z "$(find "$fonte" -name '*.dsc' 2>/dev/null)" ]; then
    fonte="$temporaria/a/jogo/build/allegro-windows/fonte"
fi

# Clones the commit into $1 under umask $2, then makes both release files there with the rest of the arguments
# run before the scripts (an environment and a clock).
construir() {
    clone=$1
    mascara=$2
    shift 2
    mkdir -p "$clone.tmp"
    (umask "$mascara" && git clone -q --no-checkout "$raiz" "$clone" && git -C "$clone" checkout -q --detach "$commit")
    (cd "$clone" && umask "$mascara" && exec setsid "$@" sh -c 'scripts/package && scripts/windows') \
        >"$clone.log" 2>&1 &
    construcao=$!
    if ! wait "$construcao"; then
        construcao=""
        tail -n 40 "$clone.log"
        echo "The build in $clone failed."
        return 1
    fi
    construcao=""
}

# The time zones are 26 hours apart, so the local dates differ at any time of day; the second build is also a day
# and three hours later by its clock (the files' own times are left true, so that make still sees what changed).
construir "$temporaria/a/jogo" 022 env -u SOURCE_DATE_EPOCH TZ=UTC+12 LC_ALL=C.UTF-8 TMPDIR="$temporaria/a/jogo.tmp" \
    JOGO_FONTE_ALLEGRO="$fonte"
# Its path holds spaces and letters outside ASCII, as a clone on a Portuguese desktop has.
segunda="$outra/segunda/Área de Trabalho/meu jogo"
construir "$segunda" 077 env -u SOURCE_DATE_EPOCH TZ=UTC-14 LC_ALL=C TMPDIR="$segunda.tmp" \
    JOGO_FONTE_ALLEGRO="$fonte" NO_FAKE_STAT=1 "$faketime" -f +27h

diferentes=0
for arquivo in build/package/jogo_*.orig.tar.xz build/package/jogo_*.dsc build/package/jogo_*_*.deb build/package/jogo-dbgsym_*.deb \
    build/windows/jogo-windows.zip build/allegro-windows/lib/liballeg.a; do
    um=$(echo "$temporaria"/a/jogo/$arquivo)
    outro=$(echo "$segunda"/$arquivo)
    echo "$(sha256sum "$um" | cut -d' ' -f1) ${um#"$temporaria"/}"
    echo "$(sha256sum "$outro" | cut -d' ' -f1) ${outro#"$outra"/}"
    if ! cmp -s "$um" "$outro"; then
        diferentes=$((diferentes + 1))
        echo "These differ."
        if [ -n "$diffoscope" ]; then
            "$diffoscope" --text - "$um" "$outro" 2>&1 | head -n 200 || true
        fi
    fi
done
[ "$diferentes" -eq 0 ]
