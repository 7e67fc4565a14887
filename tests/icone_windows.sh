#!/bin/sh
# Compiles the Windows resource script as the WIN32 build does, and checks that it carries the icon the library
# looks for: a group icon named allegro_icon, holding one 32 x 32 picture in 256 colours.
set -eu
windres=$1
resources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$windres" --preprocessor=cpp -I "$resources" "$resources/jogo.rc" -O res -o "$work/jogo.res"
"$windres" -i "$work/jogo.res" -O rc >"$work/jogo.rc"
grep -q '"ALLEGRO_ICON" 14 /\* RT_GROUP_ICON \*/' "$work/jogo.rc"

# The icon file's one directory entry: width, height, then (after colour count, reserved, planes) bits per pixel.
size=$(od -An -tu1 -j6 -N2 "$resources/icone.ico" | tr -s ' ')
bits=$(od -An -tu2 -j12 -N2 "$resources/icone.ico" | tr -d ' ')
count=$(od -An -tu2 -j4 -N2 "$resources/icone.ico" | tr -d ' ')
[ "$size" = " 32 32" ] && [ "$bits" = "8" ] && [ "$count" = "1" ]
