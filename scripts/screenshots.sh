#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Stavemere into a temporary prefix and photographs the installed
# program under a virtual X server: the main window, then the progress window
# and the password prompt of a protected archive given on the command line.
# Pictures go to <build>/screenshots; every window must appear with its title.
# Usage: scripts/screenshots.sh [build-folder]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out="$build/screenshots"

for tool in xvfb-run xwininfo xdotool import zip; do
    command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done

if [ -z "${STAVEMERE_IN_XVFB:-}" ]; then
    [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target stavemere unrar stavemere_icon_pngs
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cmake --install "$build" --prefix "$work/prefix" >/dev/null

    # What a desktop needs of the installed tree.
    for f in bin/stavemere lib/stavemere/libunrar.so share/applications/stavemere.desktop \
             share/icons/hicolor/scalable/apps/stavemere.svg share/icons/hicolor/48x48/apps/stavemere.png; do
        [ -e "$work/prefix/$f" ] || { echo "screenshots: install lacks $f" >&2; exit 1; }
    done

    rm -rf "$out"
    mkdir -p "$out"
    STAVEMERE_IN_XVFB=1 STAVEMERE_WORK="$work" xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$0" "$build"
    echo "screenshots: $(find "$out" -maxdepth 1 -type f -printf "%f ")in $out"
    exit 0
fi

# From here on: inside the virtual X server.
work="$STAVEMERE_WORK"
program="$work/prefix/bin/stavemere"
export XDG_CONFIG_HOME="$work/config"   # never the user's own settings
# The windows are found by their English titles.
export LC_MESSAGES=C.UTF-8
unset LANGUAGE LC_ALL
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS

# Prints the id of the shown window with exactly this title; waits up to 20 s.
window_id() {
    local title="$1" id=""
    for _ in $(seq 200); do
        id=$(xwininfo -root -tree | awk -v t="\"$title\":" '$2 == t || index($0, " " t " ") { print $1; exit }')
        if [ -n "$id" ] && xwininfo -id "$id" | grep -q "Map State: IsViewable"; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "screenshots: no window titled \"$title\" appeared" >&2
    xwininfo -root -tree >&2
    return 1
}

# Moves each window to its own place, then photographs it: with no window
# manager the windows of a job are stacked over each other, and a covered
# part would come out black. Arguments: title file x y, repeated.
shoot() {
    local -a ids=() files=()
    while [ $# -gt 0 ]; do
        local id
        id=$(window_id "$1")
        xdotool windowmove "$id" "$3" "$4"
        ids+=("$id")
        files+=("$2")
        echo "screenshots: \"$1\" -> $2"
        shift 4
    done
    sleep 1   # let the moved windows repaint what was covered
    for i in "${!ids[@]}"; do
        import -window "${ids[$i]}" "$out/${files[$i]}"
    done
}

stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# 1. Started without an archive: the main window waits for the user.
"$program" &
pid=$!
shoot "Stavemere 1.0" main-window.png 20 20
stop "$pid"

# 2. Started with a protected archive: the job asks for its password.
mkdir -p "$work/archive/report"
echo "quarterly figures" > "$work/archive/report/figures.txt"
(cd "$work/archive" && zip -q -r -P secret protected.zip report)
"$program" "$work/archive/protected.zip" &
pid=$!
shoot "Password required" password-prompt.png 700 600 \
      "Unpacking" progress-window.png 20 600 \
      "Stavemere 1.0" main-window-during-job.png 20 20
# The whole screen too, as a user would see it at this moment.
import -window root "$out/desktop-during-job.png"
stop "$pid"
