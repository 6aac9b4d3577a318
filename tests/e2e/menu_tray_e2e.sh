#!/usr/bin/env bash
# The context menu and the tray icon of the real program. A right click on the
# window opens the menu (seen on a screenshot). With "Icon" false and trayer as
# the XEmbed tray host, the icon appears in the tray; a left click on it brings
# the main window back above a window that covered it; a right click opens the
# menu. Without a tray host the window stays usable and the program runs on.
#
#   bash menu_tray_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount xdotool trayer xmessage" "screen_probe icmp_responder" "$quovex" "$tests" "${3-}"
e2e_display_test menu_tray_e2e

# The menu's background: the part of the screen below and right of a click that
# is neither the window's green nor the desktop's black.
menu_shown() {
    local x=$1 y=$2 green black
    green=$(share 00FF00 "$x" "$y" 60 60)
    black=$(share 000000 "$x" "$y" 60 60)
    [ $((green + black)) -lt 30 ]
}
close_menu() {
    xdotool key Escape
    sleep 1
}

# --- menu on the window, no tray host ----------------------------------------
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=0
Icon=0
Window%20nor%20left=300
Window%20nor%20top=300
CONF
answer 5
start_quovex
await "online without a tray" 40 90 00FF00 304 304 100 10
xdotool mousemove 320 310 click 3
until_true "menu opened by a right click on the window" 15 menu_shown 322 312
cp "$work/shot.png" "$shots/menu_on_window.png"
close_menu
stop_quovex
echo "ok: no tray host, the window stayed in place"

# --- with trayer as the tray host --------------------------------------------
trayer --edge top --align left --widthtype pixel --width 64 --heighttype pixel --height 32 \
    --SetDockType false --SetPartialStrut false --tint 0x000000 --transparent false \
    >"$work/trayer.log" 2>&1 &
pids+=($!)
# trayer's strip at the top left, as it looks before the program is there.
strip() { timeout 10 import -window root -crop 64x32+0+0 rgb:- | md5sum; }
trayer_up() { [ "$(share 000000 0 0 64 32)" -lt 50 ]; }
until_true "trayer shown" 15 trayer_up
empty_strip=$(strip)
start_quovex
await "online with a tray" 40 90 00FF00 304 304 100 10
icon_shown() { [ "$(strip)" != "$empty_strip" ]; }
until_true "tray icon shown" 20 icon_shown
timeout 10 import -window root "$work/shot.png"
cp "$work/shot.png" "$shots/tray_icon.png"

# Cover the main window, then a left click on the icon brings it to the front.
xmessage -geometry 300x200+250+250 -bg white "cover" >/dev/null 2>&1 &
pids+=($!)
covered() { [ "$(share 00FF00 304 304 100 10)" -lt 10 ]; }
until_true "window covered" 15 covered
xdotool mousemove 16 16 click 1
uncovered() { [ "$(share 00FF00 304 304 100 10)" -ge 90 ]; }
until_true "left click on the icon raised the window" 15 uncovered
cp "$work/shot.png" "$shots/raised_by_icon.png"

xdotool mousemove 16 16 click 3
until_true "menu opened by a right click on the icon" 15 menu_shown 18 40
cp "$work/shot.png" "$shots/menu_from_icon.png"
close_menu
stop_quovex
