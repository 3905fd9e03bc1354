#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's licences, from data/CREDITS (every included font and picture, its author and
# licence) and data/collection.txt (which puzzles each picture gives).
#
#   scripts/licences.sh spdx        the AppStream project_license: the game's licence AND
#                                   every licence CREDITS lists, as SPDX names
#   scripts/licences.sh copyright   debian/copyright in the machine-readable format: one
#                                   paragraph per font and per picture (with the puzzle folders
#                                   cut from it), then each licence's text
#   scripts/licences.sh check       make test's check: every source file carries its licence
#                                   tag, the AppStream file validates and names exactly the
#                                   licences above, and the copyright file can be made
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CREDITS=$here/data/CREDITS
COLLECTION=$here/data/collection.txt
METAINFO=$here/desktop/velmora.metainfo.xml
# Where the full texts of the licences that Debian's common-licenses lacks are taken from:
# the copyright files of the packages the pictures and fonts come from (build dependencies).
LOMIRI_COPYRIGHT=/usr/share/doc/lomiri-wallpapers-16.04/copyright
LIBERATION_COPYRIGHT=/usr/share/doc/fonts-liberation/copyright

die() { echo "licences: $*" >&2; exit 1; }

# One line per credited file: PACKAGE <tab> SOURCE <tab> AUTHOR <tab> LICENCE <tab> DATA-FILE
# (DATA-FILE: the font's name in the data folder, "" for a picture). A credited line is
# indented and starts with a path; its licence is its last word, its author the words between.
credits() {
    awk '
        /^[^ \t]/ { header = $0; package = $1; font = ""
                    if (match(header, /fonts\/[A-Za-z0-9._-]+/)) font = substr(header, RSTART, RLENGTH) }
        /^  \// { author = $2; for (i = 3; i < NF; i++) author = author " " $i
                  printf "%s\t%s\t%s\t%s\t%s\n", package, $1, author, $NF, font }
    ' "$CREDITS"
}

spdx_of() {
    case "$1" in
        GPL-2+) echo GPL-2.0-or-later ;;
        GPL-3+) echo GPL-3.0-or-later ;;
        LGPL-2.1+) echo LGPL-2.1-or-later ;;
        LGPL-3) echo LGPL-3.0-only ;;
        GPL-2-with-font-exception) echo "GPL-2.0-only WITH Font-exception-2.0" ;;
        CC-BY-4.0|CC-BY-SA-3.0|CC-BY-SA-4.0|CC0-1.0) echo "$1" ;;
        public-domain) echo LicenseRef-public-domain ;;   # SPDX has no identifier; AppStream knows this one
        *) die "data/CREDITS names the licence '$1', which this script cannot name in SPDX; add it to spdx_of" ;;
    esac
}

spdx() {
    local names=() l
    while IFS=$'\t' read -r _ _ _ l _; do names+=("$(spdx_of "$l")"); done < <(credits)
    [ "${#names[@]}" -gt 0 ] || die "data/CREDITS lists no file"
    printf 'GPL-3.0-or-later'
    printf '%s\n' "${names[@]}" | LC_ALL=C sort -u | while IFS= read -r l; do printf ' AND %s' "$l"; done
    printf '\n'
}

# The standalone paragraph "License: NAME" of a machine-readable copyright file, text and all.
licence_paragraph() {
    awk -v want="License: $2" '
        start && /^$/ { exit }
        start { print }
        prev == "" && $0 == want { start = 1; print }
        { prev = $0 }
    ' "$1"
}

licence_text() {
    local common=""
    case "$1" in
        GPL-3+) common=GPL-3 ;; GPL-2+) common=GPL-2 ;; LGPL-2.1+) common=LGPL-2.1 ;; LGPL-3) common=LGPL-3 ;;
        CC0-1.0) common=CC0-1.0 ;;
    esac
    if [ -n "$common" ]; then
        echo "License: $1"
        echo " On Debian systems the full text of this licence is in"
        echo " /usr/share/common-licenses/$common."
        return
    fi
    case "$1" in
        CC-BY-4.0|CC-BY-SA-3.0|CC-BY-SA-4.0)
            [ -r "$LOMIRI_COPYRIGHT" ] || die "no $LOMIRI_COPYRIGHT for the text of $1 (install lomiri-wallpapers-16.04: make deps)"
            local text
            text=$(licence_paragraph "$LOMIRI_COPYRIGHT" "$1")
            [ -n "$text" ] || die "$LOMIRI_COPYRIGHT holds no text of $1"
            echo "$text" ;;
        GPL-2-with-font-exception)
            [ -r "$LIBERATION_COPYRIGHT" ] || die "no $LIBERATION_COPYRIGHT (install fonts-liberation: make deps)"
            echo "License: $1"
            # Its first paragraphs (the grant and the exceptions), blank lines as " ."
            awk '/^License:/ { on = 1; next } /^ *2\. Intellectual Property/ { exit } on && (NF || seen) { seen = 1; print }' \
                "$LIBERATION_COPYRIGHT" | sed -e 's/[[:space:]]*$//' -e 's/^$/ ./' -e 's/^\([^ ]\)/ \1/'
            echo " On Debian systems the full text of the GNU General Public License version 2"
            echo " is in /usr/share/common-licenses/GPL-2." ;;
        public-domain)
            echo "License: $1"
            echo " These pictures carry no copyright: they were donated to the public domain"
            echo " through morgueFile or Unsplash, or made by NASA employees as part of their"
            echo " work. Their sources are listed in /usr/share/doc/endless-sky-data/copyright." ;;
        *) die "no text for the licence $1" ;;
    esac
}

copyright() {
    local package source author licence font folders used=() l
    cat <<'HEAD'
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Velmora
Upstream-Contact: Tarrowind <https://www.tarrowind.com/>
Source: https://www.tarrowind.com/
Comment: The game's data folder, /usr/share/games/velmora, is made when the package is
 built: its fonts are copied from Debian's font packages, and its puzzles are cut from
 photographs of Debian's wallpaper packages, each named below with its package. The
 paths of the fonts and puzzles below are those inside that folder; a puzzle is shared
 under the licence of the picture it is cut from.

Files: *
Copyright: Tarrowind
License: GPL-3+
Comment: The program, its interface images and its sounds (drawn and synthesised by
 its own code).
HEAD
    used+=("GPL-3+")
    while IFS=$'\t' read -r package source author licence font; do
        if [ -n "$font" ]; then
            folders=$font
        else
            folders=$(awk -v pic="$source" '!/^#/ && NF >= 2 && $2 == pic { printf "%sjigsaws/%s/*", sep, $1; sep = "\n " }' "$COLLECTION")
            [ -n "$folders" ] || continue            # credited, but cut into no puzzle
        fi
        printf '\nFiles: %s\nCopyright: %s\nLicense: %s\nComment: From %s (Debian package %s).\n' \
            "$folders" "$author" "$licence" "$source" "$package"
        used+=("$licence")
    done < <(credits)
    printf '%s\n' "${used[@]}" | LC_ALL=C sort -u | while IFS= read -r l; do
        echo
        licence_text "$l"
    done
}

check() {
    local bad=0 want got out
    bash "$here/scripts/spdx-tag.sh" --check || bad=1
    want=$(spdx)
    got=$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$METAINFO")
    if [ "$got" != "$want" ]; then
        echo "licences: $METAINFO has project_license '$got'; data/CREDITS gives '$want'"
        bad=1
    fi
    if ! out=$(appstreamcli validate --no-net "$METAINFO" 2>&1); then
        echo "licences: $METAINFO does not validate:"; echo "$out"; bad=1
    fi
    out=$(copyright) || bad=1
    local name
    while read -r name; do
        grep -q " jigsaws/$name/\*" <<< "$out" || { echo "licences: the copyright file misses jigsaws/$name"; bad=1; }
    done < <(awk '!/^#/ && NF >= 2 { print $1 }' "$COLLECTION")
    [ "$bad" = 0 ] && echo "licences: every source file tagged; $METAINFO valid with $want"
    return "$bad"
}

case "${1:-}" in
    spdx) spdx ;;
    copyright) copyright ;;
    check) check ;;
    *) die "usage: $0 spdx|copyright|check" ;;
esac
