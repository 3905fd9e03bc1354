#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built game as a desktop game, or removes what an install wrote.
#
#   scripts/install.sh install|uninstall      (make install / make uninstall)
#
# PREFIX   where it goes (default $HOME/.local, so no root is needed); absolute.
# DESTDIR  a staging root for packagers, put before PREFIX; the files are made to work at
#          PREFIX itself (the links are relative, the desktop entry names PREFIX).
# BUILD    the build folder (default build).
#
# The install keeps the list of what it wrote in $PREFIX/lib/velmora/install-manifest.txt,
# one path a line relative to PREFIX, folders it made ending in "/". The uninstall removes
# exactly the files listed and then those folders when they are empty, so a player's own
# puzzles in the installed collection and the saved games (in the player's home) stay. No
# link is followed on the way to a file it removes, and nothing is written through a link.
#
# Other local users must not be able to change where the files go: every folder from the
# root of the disk down to PREFIX and inside it must be a folder of the installing user's
# (or root's) that no one else can write in; above PREFIX a folder open to all but sticky
# (as /tmp) is allowed, and a link owned by the user or root. Inside PREFIX a link in
# place of a folder stops the install. The uninstall trusts only a list that no one else
# could have written, and removes only files (and launcher links) of the installing user's.
set -euo pipefail
umask 022

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
action=${1:-}
PREFIX=${PREFIX:-$HOME/.local}
DESTDIR=${DESTDIR:-}
BUILD=${BUILD:-build}

die() { echo "velmora install: $*" >&2; exit 1; }
me=$(id -u)

[ "$action" = install ] || [ "$action" = uninstall ] || die "usage: $0 install|uninstall"
case "$PREFIX" in /*) ;; *) die "PREFIX must be an absolute path, not '$PREFIX'" ;; esac
case "$DESTDIR" in ""|/*) ;; *) DESTDIR="$PWD/$DESTDIR" ;; esac
while [ "${#PREFIX}" -gt 1 ] && [ "${PREFIX%/}" != "$PREFIX" ]; do PREFIX=${PREFIX%/}; done
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
root="$DESTDIR$PREFIX"
lib=lib/velmora
manifest="$root/$lib/install-manifest.txt"
# The folders an install made that its uninstall had to keep (they held the player's own
# puzzles), so that the next install counts them as its own again.
kept="$root/$lib/install-kept-folders.txt"
ICON_SIZES="16 22 24 32 48 64 128 256"
APP_ID=com.tarrowind.Velmora

# A path from the list: relative, no "." or ".." step, no empty step, no control
# character; anything else means the list was not written by an install.
safe_rel() {
    local p=${1%/}
    [ -n "$p" ] || return 1
    case "$p" in /*|*//*|.|..|./*|../*|*/.|*/..|*/./*|*/../*) return 1 ;; esac
    case "$p" in *[[:cntrl:]]*) return 1 ;; esac
    return 0
}

# ---- folders no one else can change ----------------------------------------------------------

declare -A trusted=()     # folders found to be the user's or root's and closed to others

# "owner mode type" of a path itself (a link is not followed); "" when it is not there.
info() { stat --printf '%u %a %F' -- "$1" 2>/dev/null || true; }

# Stops unless path is a folder of the user's or root's that no one else can write in;
# sticky_ok allows a folder open to all with the sticky bit (only above the prefix).
check_folder() {   # path, sticky_ok
    local owner mode type
    [ -z "${trusted[$1]:-}" ] || return 0
    read -r owner mode type <<< "$(info "$1")"
    [ "$type" = directory ] || die "$1 is a link or not a folder; the install goes only through folders"
    [ "$owner" = "$me" ] || [ "$owner" = 0 ] || die "$1 belongs to another user; install where only you (or root) can write"
    if (( (8#$mode & 8#002) != 0 )) && { [ "$2" != sticky_ok ] || (( (8#$mode & 8#1000) == 0 )); }; then
        die "$1 can be written by other users; install where only you (or root) can write"
    fi
    trusted["$1"]=1
}

# Every folder from the root of the disk down to path (the install's root), made when
# missing. A link above it is followed only when it is the user's or root's, and the
# folders it leads through are checked in turn.
check_chain() {   # path, make (or "")
    local path=$1 cur="" step steps owner mode type depth=${3:-0}
    (( depth < 8 )) || die "too many links on the way to $path"
    check_folder / sticky_ok
    IFS=/ read -ra steps <<< "${path#/}"
    local last=$(( ${#steps[@]} - 1 )) i
    for i in "${!steps[@]}"; do
        step=${steps[$i]}
        [ -n "$step" ] || continue
        cur="$cur/$step"
        read -r owner mode type <<< "$(info "$cur")"
        if [ "$type" = "symbolic link" ] && [ "$i" -lt "$last" ]; then
            [ "$owner" = "$me" ] || [ "$owner" = 0 ] || die "$cur is a link of another user's; the install does not go through it"
            local real
            real=$(readlink -f -- "$cur") || die "$cur is a link to nothing"
            check_chain "$real" "" $((depth + 1))
            cur=$real
        elif [ -z "$type" ]; then
            [ -n "$2" ] || die "$cur is missing"
            mkdir -- "$cur"
            check_folder "$cur" no
        else
            if [ "$i" -lt "$last" ]; then check_folder "$cur" sticky_ok; else check_folder "$cur" no; fi
        fi
    done
}

# ---- install -------------------------------------------------------------------------------

declare -A listed=()      # what the last install wrote (from its list)
declare -A entries=()     # what this install writes, and the folders it made

read_old_manifest() {
    local line list
    for list in "$manifest" "$kept"; do
        [ -f "$list" ] && [ ! -L "$list" ] || continue
        while IFS= read -r line || [ -n "$line" ]; do
            safe_rel "$line" || die "$list holds the line '$line', which no install writes; look at it first"
            listed["$line"]=1
        done < "$list"
    done
}

# Makes the folder rel (relative to the root) and those on the way to it, noting each one
# it makes. A link in the game's own folder stops the install: nothing goes through it.
make_dirs() {
    local path="" step steps
    IFS=/ read -ra steps <<< "$1"
    for step in "${steps[@]}"; do
        path=${path:+$path/}$step
        if [ -L "$root/$path" ]; then
            die "$root/$path is a link; the install never goes through a link in place of a folder"
        elif [ -d "$root/$path" ]; then
            check_folder "$root/$path" no
        elif [ -e "$root/$path" ]; then
            die "$root/$path is in the way (not a folder)"
        else
            mkdir "$root/$path"
            entries["$path/"]=1
        fi
        [ -z "${listed[$path/]:-}" ] || entries["$path/"]=1
    done
}

# A path this install may write: on a way of folders no one else can change, and missing
# or written by the last install (as a file or a link, never a folder).
may_write() {
    local rel=$1 path="" step steps
    IFS=/ read -ra steps <<< "$rel"
    for step in "${steps[@]:0:${#steps[@]}-1}"; do
        path=${path:+$path/}$step
        if [ -L "$root/$path" ]; then die "$root/$path is a link; the install never goes through a link in place of a folder"; fi
        [ -d "$root/$path" ] || break
        check_folder "$root/$path" no
    done
    if [ -d "$root/$rel" ] && [ ! -L "$root/$rel" ]; then die "$root/$rel is a folder in the way"; fi
    if [ -e "$root/$rel" ] || [ -L "$root/$rel" ]; then
        [ -n "${listed[$rel]:-}" ] || die "$root/$rel is already there and was not installed by Velmora; move it away first"
    fi
}

put_file() {   # source, rel, mode
    make_dirs "$(dirname "$2")"
    may_write "$2"
    entries["$2"]=1
    rm -f "$root/$2"
    install -m "$3" "$1" "$root/$2"
}

put_link() {   # target, rel
    make_dirs "$(dirname "$2")"
    may_write "$2"
    entries["$2"]=1
    rm -f "$root/$2"
    ln -s "$1" "$root/$2"
}

put_text() {   # source, rel: the file with @PREFIX@ filled in
    local tmp
    tmp=$(mktemp)
    sed -e "s|@PREFIX@|$PREFIX|g" "$1" > "$tmp"
    put_file "$tmp" "$2" 644
    rm -f "$tmp"
}

# The bundle: the game and its data folder, copied as they are built. Folders whose name
# starts with "." in the collection are a cut in progress and stay behind.
put_bundle() {
    local src="$BUILD/velmora.app" rel list
    make_dirs "$lib/velmora.app/Contents/MacOS"
    make_dirs "$lib/velmora.app/Contents/Resources"
    list=$(mktemp)
    (cd "$src" && find -P Contents/MacOS/velmora Contents/Resources/data \
        -path 'Contents/Resources/data/jigsaws/.*' -prune -o \( -type d -o -type f \) -print) > "$list"
    if grep -q '[[:cntrl:]]' "$list"; then rm -f "$list"; die "a file name in $src holds a control character"; fi
    while IFS= read -r rel; do
        if [ -d "$src/$rel" ]; then make_dirs "$lib/velmora.app/$rel"
        else may_write "$lib/velmora.app/$rel"; entries["$lib/velmora.app/$rel"]=1
        fi
    done < "$list"
    (cd "$src" && tar --no-recursion -T "$list" -cf -) | (cd "$root/$lib/velmora.app" && tar -xf - --no-same-owner)
    rm -f "$list"
}

# The list of what this install wrote. What the last install wrote and this one did not (a
# puzzle since dropped from the collection) stays listed, so the uninstall still removes it.
write_manifest() {
    local rel tmp
    [ -d "$root/$lib" ] || return 0
    for rel in "${!listed[@]}"; do
        if [ -z "${entries[$rel]:-}" ] && { [ -e "$root/$rel" ] || [ -L "$root/$rel" ]; }; then entries["$rel"]=1; fi
    done
    tmp=$(mktemp "$root/$lib/.install-manifest.XXXXXX")
    printf '%s\n' "${!entries[@]}" | LC_ALL=C sort > "$tmp"
    chmod 644 "$tmp"
    mv -f "$tmp" "$manifest"
}

do_install() {
    local exe="$BUILD/velmora.app/Contents/MacOS/velmora" data="$BUILD/velmora.app/Contents/Resources/data"
    local icons="$BUILD/velmora.app/Contents/Resources/icons" n rel
    [ -x "$exe" ] || die "no game at $exe: build it first (make build)"
    [ -x "$BUILD/velmora-cut" ] || die "no $BUILD/velmora-cut: build it first (make build)"
    [ -f "$data/jigsaws/0000quill/pieces.txt" ] && [ -f "$data/CREDITS" ] || die "no data folder at $data: make it first (make data)"
    for n in $ICON_SIZES; do
        [ -f "$icons/velmora-$n.png" ] || die "no icon $icons/velmora-$n.png: make the data folder first (make data)"
    done
    check_chain "$root" make
    read_old_manifest
    # Everything that could stop the install is looked at before anything is written.
    for rel in $lib/velmora-cut bin/velmora bin/velmora-cut share/applications/$APP_ID.desktop \
               share/metainfo/$APP_ID.metainfo.xml share/man/man6/velmora.6 share/man/man6/velmora-cut.6 \
               share/doc/velmora/CREDITS; do
        may_write "$rel"
    done
    for n in $ICON_SIZES; do may_write "share/icons/hicolor/${n}x$n/apps/velmora.png"; done
    if [ -L "$root/$lib" ] || { [ -d "$root/$lib" ] && [ -n "$(find -P "$root/$lib" -type l -print -quit)" ]; }; then
        die "$root/$lib is or holds a link; the game's folder must hold none"
    fi
    if [ -d "$root/$lib" ] && [ -n "$(find -P "$root/$lib" \( \! -uid "$me" -a \! -uid 0 -o -type d -perm -o+w \) -print -quit)" ]; then
        die "$root/$lib holds what another user made or can write; the game's folder must be yours alone"
    fi
    make_dirs "$lib"
    # From here on a failure still leaves the list of what was written, for the uninstall.
    trap '[ $? -eq 0 ] || { write_manifest; echo "velmora install: stopped; make uninstall removes what was written" >&2; }' EXIT

    put_file "$BUILD/velmora-cut" "$lib/velmora-cut" 755
    put_link ../lib/velmora/velmora.app/Contents/MacOS/velmora bin/velmora
    put_link ../lib/velmora/velmora-cut bin/velmora-cut
    put_text "$here/desktop/velmora.desktop" "share/applications/$APP_ID.desktop"
    put_text "$here/desktop/velmora.metainfo.xml" "share/metainfo/$APP_ID.metainfo.xml"
    put_file "$here/desktop/velmora.6" share/man/man6/velmora.6 644
    put_file "$here/desktop/velmora-cut.6" share/man/man6/velmora-cut.6 644
    put_file "$data/CREDITS" share/doc/velmora/CREDITS 644
    for n in $ICON_SIZES; do
        put_file "$icons/velmora-$n.png" "share/icons/hicolor/${n}x$n/apps/velmora.png" 644
    done
    put_bundle
    write_manifest
    rm -f "$kept"
    trap - EXIT
    echo "velmora: installed in $root ($(wc -l < "$manifest") paths, listed in $manifest)"
    case ":$PATH:" in *":$PREFIX/bin:"*) ;; *) echo "velmora: $PREFIX/bin is not on your PATH; the menu entry works all the same" ;; esac
}

# ---- uninstall -----------------------------------------------------------------------------

declare -A plain_dirs=()   # folders checked to be folders themselves, not links

# True when every folder from the root down to rel's folder is a folder, not a link, of
# the user's or root's, that no one else can write in.
no_link_on_way() {
    local dir=. path="" step steps owner mode type
    case "$1" in */*) dir=${1%/*} ;; esac
    [ "$dir" != . ] || return 0
    [ -z "${plain_dirs[$dir]:-}" ] || return 0
    IFS=/ read -ra steps <<< "$dir"
    for step in "${steps[@]}"; do
        path=${path:+$path/}$step
        [ -z "${plain_dirs[$path]:-}" ] || continue
        read -r owner mode type <<< "$(info "$root/$path")"
        [ "$type" = directory ] || return 1
        [ "$owner" = "$me" ] || [ "$owner" = 0 ] || return 1
        (( (8#$mode & 8#002) == 0 )) || return 1
        plain_dirs["$path"]=1
    done
    plain_dirs["$dir"]=1
}

do_uninstall() {
    local owner mode type
    [ -f "$manifest" ] && [ ! -L "$manifest" ] || die "no list of installed files at $manifest; nothing was removed"
    # The list decides what is removed: it must be one that only this user could write.
    check_chain "$root" ""
    no_link_on_way "$lib/install-manifest.txt" || die "$root/$lib is a link, another user's, or open to other users; nothing was removed"
    read -r owner mode type <<< "$(info "$manifest")"
    if [ "$owner" != "$me" ] || (( (8#$mode & 8#022) != 0 )); then
        die "$manifest belongs to another user or others can write it; nothing was removed"
    fi
    local line files=() dirs=() ours=() doomed=() missing=0 skipped=0 folders=0
    while IFS= read -r line || [ -n "$line" ]; do
        safe_rel "$line" || die "$manifest holds the line '$line', which no install writes; nothing was removed"
        case "$line" in */) dirs+=("${line%/}") ;; *) files+=("$line") ;; esac
    done < "$manifest"
    for line in "${files[@]+"${files[@]}"}"; do
        if ! no_link_on_way "$line"; then
            if [ -e "$root/$line" ] || [ -L "$root/$line" ]; then
                echo "velmora uninstall: left $root/$line: a link, or a folder others can change, on its way" >&2
                skipped=$((skipped + 1))
            else
                missing=$((missing + 1))
            fi
        elif [ -L "$root/$line" ] || [ -f "$root/$line" ]; then
            ours+=("$root/$line")
        elif [ -e "$root/$line" ]; then
            echo "velmora uninstall: left $root/$line: not a file" >&2
            skipped=$((skipped + 1))
        else
            missing=$((missing + 1))
        fi
    done
    # Only the user's own files and links go; one stat and one rm for them all: thousands
    # of files, and a process each would take minutes.
    while IFS=$'\t' read -r -d '' owner line; do
        if [ "$owner" = "$me" ]; then doomed+=("$line"); continue; fi
        echo "velmora uninstall: left $line: it belongs to another user" >&2
        skipped=$((skipped + 1))
    done < <(printf '%s\0' "${ours[@]+"${ours[@]}"}" | xargs -0 -r stat --printf '%u\t%n\0' --)
    printf '%s\0' "${doomed[@]+"${doomed[@]}"}" | xargs -0 -r rm -f --
    rm -f "$manifest"
    # The deepest folders first; a folder that still holds anything stays (rmdir refuses
    # it, and a link too).
    local deepest=()
    while IFS= read -r line; do
        [ -n "$line" ] && deepest+=("$root/$line")
    done < <(printf '%s\n' "${dirs[@]+"${dirs[@]}"}" | awk -F/ '{ print NF "\t" $0 }' | LC_ALL=C sort -s -t "$(printf '\t')" -k1,1nr | cut -f2-)
    printf '%s\0' "${deepest[@]+"${deepest[@]}"}" | xargs -0 -r rmdir -- 2>/dev/null || true
    local still=()
    for line in "${deepest[@]+"${deepest[@]}"}"; do
        if [ -e "$line" ] || [ -L "$line" ]; then still+=("${line#"$root/"}/"); else folders=$((folders + 1)); fi
    done
    echo "velmora: removed ${#doomed[@]} files and $folders folders from $root ($missing were gone already)"
    if [ -d "$root/$lib" ] && [ ! -L "$root/$lib" ]; then
        rm -f "$kept"
        [ "${#still[@]}" -eq 0 ] || printf '%s\n' "${still[@]}" > "$kept"
        echo "velmora: kept $root/$lib: it holds files the install did not write (such as puzzles you cut);"
        echo "         delete it yourself when you no longer want them"
    fi
    [ "$skipped" -eq 0 ] || die "$skipped listed paths were left in place (see above)"
}

if [ "$action" = install ]; then do_install; else do_uninstall; fi
