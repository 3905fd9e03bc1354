#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package from end to end, as a player meets it (slow; needs root, since it
# installs the package on this machine; not part of make test):
#   1. make deb builds build-deb/velmora_VERSION_amd64.deb
#   2. lintian: no error, and every warning explained in the README
#   3. apt-get install ./velmora_VERSION_amd64.deb pulls what the package needs
#   4. under Xvfb, as an ordinary user (nobody) with a fresh home: the game starts from
#      /usr/games/velmora and shows its window; velmora-cut makes a puzzle of a photo in the
#      player's home; the game lists it, starts it from its browser and saves it
#   5. apt-get purge velmora leaves no file of the package, and the player's files stay
# Prints one line per step and a summary; exits 1 when a step failed. Screenshots go to
# build-deb/check-deb-*.png.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT=${OUT:-$here/build-deb}
PLAYER=${PLAYER:-nobody}
TITLE='^Velmora v6\.9$'
PHOTO=${PHOTO:-$here/tests/data/photo/dandelions-320x240.jpg}
OWN_NAME=9999dandelions-320x240

# ---- as the player, inside Xvfb (the script runs itself there) ------------------------------
if [ "${1:-}" = --play ]; then
    home=$2
    as_player() { setpriv --reuid="$PLAYER" --regid="$(id -g "$PLAYER")" --clear-groups \
        env -u XDG_DATA_HOME HOME="$home" XAUTHORITY="$home/.Xauthority" SDL_AUDIODRIVER=dummy "$@"; }
    cp "$XAUTHORITY" "$home/.Xauthority" && chown "$PLAYER" "$home/.Xauthority"
    wait_window() {
        local i
        for i in $(seq 1 300); do
            wid=$(xdotool search --name "$TITLE" 2>/dev/null | head -1)
            [ -n "$wid" ] && return 0
            sleep 0.1
        done
        return 1
    }
    # Started without a shell function between, so that $! is the game itself (setpriv and
    # env exec it) and stop_game ends the game, not a subshell that leaves it running.
    start_game() {
        setpriv --reuid="$PLAYER" --regid="$(id -g "$PLAYER")" --clear-groups \
            env -u XDG_DATA_HOME HOME="$home" XAUTHORITY="$home/.Xauthority" SDL_AUDIODRIVER=dummy \
            /usr/games/velmora > "$OUT/check-deb-game-$1.log" 2>&1 &
        game=$!
    }
    stop_game() { kill "$game" 2>/dev/null; sleep 1; kill -9 "$game" 2>/dev/null; wait "$game" 2>/dev/null; }
    ok=0
    # The first start: the window, and the save folder made in the fresh home.
    start_game first
    if wait_window; then echo "play: /usr/games/velmora opened its window \"Velmora v6.9\""; else echo "play: FAIL no window"; ok=1; fi
    sleep 3
    import -window root "$OUT/check-deb-start.png"
    [ -d "$home/Library/Application Support/Tarrowind/Velmora" ] && echo "play: save folder made in the fresh home" ||
        { echo "play: FAIL no save folder in $home"; ok=1; }
    stop_game

    # A puzzle of the player's own, cut from a photo.
    own=$home/.local/share/velmora/jigsaws
    as_player /usr/games/velmora-cut "$PHOTO" --pieces 12 > "$OUT/check-deb-cut.log" 2>&1
    if [ -f "$own/$OWN_NAME/pieces.txt" ] && [ "$(stat -c '%U %a' "$own")" = "$PLAYER 755" ]; then
        echo "play: velmora-cut made $own/$OWN_NAME (folder $(stat -c '%U %a' "$own"))"
    else
        echo "play: FAIL velmora-cut: $(cat "$OUT/check-deb-cut.log")"; ok=1
    fi
    as_player /usr/games/velmora-cut --list | sed 's/^/play:   velmora-cut --list: /'

    # The game lists it after the included puzzles, just before the title puzzle, which is
    # last: the browser's last page, 8 columns of 7 rows at 800x600.
    start_game second
    wait_window || { echo "play: FAIL no window the second time"; ok=1; }
    sleep 3
    local_count=$(find /usr/share/games/velmora/jigsaws -mindepth 1 -maxdepth 1 -type d ! -name '.*' | wc -l)
    place=$local_count                      # 1-based place of the player's puzzle
    idx=$(( (place - 1) % 56 ))
    x=$(( 8 + (idx % 8) * 98 + 30 )); y=$(( 66 + (idx / 8) * 74 + 25 ))
    xdotool windowfocus --sync "$wid" key n; sleep 3
    xdotool mousemove --window "$wid" 740 30 click 1; sleep 3          # the last page
    import -window root "$OUT/check-deb-browser.png"
    xdotool mousemove --window "$wid" "$x" "$y" click 1; sleep 4       # the player's puzzle
    import -window root "$OUT/check-deb-own-puzzle.png"
    xdotool windowfocus --sync "$wid" key s; sleep 3
    saved="$home/Library/Application Support/Tarrowind/Velmora/$OWN_NAME.txt"
    if [ -f "$saved" ]; then echo "play: the game started $OWN_NAME from its browser's last page and saved it"
    else echo "play: FAIL no saved game $saved (screenshots in $OUT)"; ok=1; fi
    stop_game
    exit $ok
fi

# ---- the whole check, as root -------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || { echo "check-deb: run as root (it installs the package on this machine)"; exit 1; }
export DEBIAN_FRONTEND=noninteractive
for p in lintian xvfb xauth xdotool imagemagick; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || apt-get install -y -qq --no-install-recommends "$p"
done
summary=()
failed=0
step() { summary+=("$1"); echo "== $1"; }
fail() { summary+=("FAIL: $1"); echo "== FAIL: $1"; failed=1; }

# 1. the package
if OUT=$OUT bash "$here/scripts/make-deb.sh"; then
    version=$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)
    deb=$OUT/velmora_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb
    step "make deb: $(basename "$deb"), $(du -h "$deb" | cut -f1), $(dpkg-deb -c "$deb" | wc -l) paths; Depends: $(dpkg-deb -f "$deb" Depends)"
else
    fail "make deb"; printf '%s\n' "${summary[@]}"; exit 1
fi

# 2. lintian: errors fail; each warning's tag must be explained in the README
lint=$(lintian --display-level '>=warning' "$OUT/velmora_${version}_amd64.changes" 2>&1)
echo "$lint"
errors=$(grep -c '^E: ' <<< "$lint"); warnings=$(grep -c '^W: ' <<< "$lint")
unexplained=""
for tag in $(grep '^W: ' <<< "$lint" | awk '{ print $3 }' | sort -u); do
    grep -q "$tag" "$here/README.md" || unexplained+=" $tag"
done
if [ "$errors" -eq 0 ] && [ -z "$unexplained" ]; then step "lintian: $errors errors, $warnings warnings (each explained in the README)"
else fail "lintian: $errors errors, $warnings warnings; not explained in the README:${unexplained:- none}"; fi

# 3. install
dpkg-query -W velmora >/dev/null 2>&1 && apt-get purge -y -qq velmora >/dev/null
if (cd "$OUT" && apt-get install -y -qq "./$(basename "$deb")") > "$OUT/check-deb-install.log" 2>&1; then
    step "apt-get install ./$(basename "$deb"): installed $(dpkg-query -W -f='${Version}' velmora)"
else
    fail "apt-get install (see $OUT/check-deb-install.log)"; printf '%s\n' "${summary[@]}"; exit 1
fi
listed=$(mktemp); dpkg -L velmora > "$listed"

# 4. play, as the player
tmp=$(mktemp -d /tmp/velmora-check-deb.XXXXXX)
mkdir "$tmp/home"; chown "$PLAYER" "$tmp/home"; chmod 755 "$tmp" "$tmp/home"
cp "$PHOTO" "$tmp/"; chmod 644 "$tmp/$(basename "$PHOTO")"
play=$(PHOTO="$tmp/$(basename "$PHOTO")" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" --play "$tmp/home" 2>&1); play_rc=$?
echo "$play"
while IFS= read -r line; do summary+=("$line"); done < <(grep '^play:' <<< "$play")
[ "$play_rc" -eq 0 ] || failed=1

# 5. purge: no file of the package left; the player's puzzle and saved game stay
apt-get purge -y -qq velmora > "$OUT/check-deb-purge.log" 2>&1 || fail "apt-get purge"
left=""
while IFS= read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        case "$path" in *velmora*) ;; *) continue ;; esac      # a folder other packages share
    fi
    left+=" $path"
done < "$listed"
if [ -z "$left" ] && ! dpkg-query -W velmora >/dev/null 2>&1; then
    step "apt-get purge velmora: none of the $(wc -l < "$listed") paths it listed is left (shared folders such as /usr/games stay)"
else
    fail "apt-get purge left:$left"
fi
if [ -f "$tmp/home/.local/share/velmora/jigsaws/$OWN_NAME/pieces.txt" ] &&
   [ -f "$tmp/home/Library/Application Support/Tarrowind/Velmora/$OWN_NAME.txt" ]; then
    step "after the purge the player's puzzle and saved game are still in their home"
else
    fail "the player's files did not survive the purge"
fi
rm -rf "$tmp" "$listed"

echo
echo "==== check-deb summary"
printf '%s\n' "${summary[@]}"
[ "$failed" -eq 0 ] && echo "check-deb: all steps passed" || echo "check-deb: FAILED"
exit "$failed"
