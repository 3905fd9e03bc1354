#!/usr/bin/env bash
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
set -euo pipefail
umask 022

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
action=${1:-}
PREFIX=${PREFIX:-$HOME/.local}
DESTDIR=${DESTDIR:-}
BUILD=${BUILD:-build}

die() { echo "velmora install: $*" >&2; exit 1; }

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
            case "$path" in lib/velmora|lib/velmora/*) die "$root/$path is a link; the game's folder must hold none" ;; esac
            [ -d "$root/$path" ] || die "$root/$path is a link to no folder"
        elif [ -d "$root/$path" ]; then
            :
        elif [ -e "$root/$path" ]; then
            die "$root/$path is in the way (not a folder)"
        else
            mkdir "$root/$path"
            entries["$path/"]=1
        fi
        [ -z "${listed[$path/]:-}" ] || entries["$path/"]=1
    done
}

# A path this install may write: missing, or written by the last install (as a file or a
# link, never a folder).
may_write() {
    local rel=$1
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
    mkdir -p "$root"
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

# True when every folder from the root down to rel's folder is a folder, not a link.
no_link_on_way() {
    local dir=. path="" step steps
    case "$1" in */*) dir=${1%/*} ;; esac
    [ "$dir" != . ] || return 0
    [ -z "${plain_dirs[$dir]:-}" ] || return 0
    IFS=/ read -ra steps <<< "$dir"
    for step in "${steps[@]}"; do
        path=${path:+$path/}$step
        if [ -L "$root/$path" ] || [ ! -d "$root/$path" ]; then return 1; fi
    done
    plain_dirs["$dir"]=1
}

do_uninstall() {
    [ -f "$manifest" ] && [ ! -L "$manifest" ] || die "no list of installed files at $manifest; nothing was removed"
    local line files=() dirs=() doomed=() missing=0 skipped=0 folders=0
    while IFS= read -r line || [ -n "$line" ]; do
        safe_rel "$line" || die "$manifest holds the line '$line', which no install writes; nothing was removed"
        case "$line" in */) dirs+=("${line%/}") ;; *) files+=("$line") ;; esac
    done < "$manifest"
    for line in "${files[@]+"${files[@]}"}"; do
        if ! no_link_on_way "$line"; then
            if [ -e "$root/$line" ] || [ -L "$root/$line" ]; then
                echo "velmora uninstall: left $root/$line: a link or non-folder on its way" >&2
                skipped=$((skipped + 1))
            else
                missing=$((missing + 1))
            fi
        elif [ -L "$root/$line" ] || [ -f "$root/$line" ]; then
            doomed+=("$root/$line")
        elif [ -e "$root/$line" ]; then
            echo "velmora uninstall: left $root/$line: not a file" >&2
            skipped=$((skipped + 1))
        else
            missing=$((missing + 1))
        fi
    done
    # One rm for them all: thousands of files, and a process each would take minutes.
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
