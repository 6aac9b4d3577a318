#!/usr/bin/env bash
# An immovable window switched to the other mode, under a real window manager
# (openbox) on a virtual X display, inside a network namespace this script
# creates (loopback only, its own /etc/hosts and /etc/resolv.conf, its own
# settings and runtime folders). The main window starts fixed in normal mode
# and must be shown at its stored place, not where the window manager would put
# it. The options window is opened from the context menu and its expert switch
# clicked: the window must go to the expert place and size and stay there, and
# a move by the window manager (Alt and drag) must bring it back there, not to
# the normal mode's place.
#
#   bash fix_mode_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb/xdotool/openbox.
set -euo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount xdotool xprop xwininfo openbox" "icmp_responder locate_widget" "$quovex" "$tests" "${3-}"

# --- inside the namespace ---------------------------------------------------
e2e_display_test fix_mode_e2e
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
until_true "window manager running" 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
answer 5

cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=0
Fenster%20fix=1
Window%20nor%20left=100
Window%20nor%20top=120
Window%20nor%20width=200
Window%20nor%20height=100
Window%20exp%20left=500
Window%20exp%20top=300
Window%20exp%20width=600
Window%20exp%20height=300
Window%20opt%20left=700
Window%20opt%20top=20
CONF
start_quovex

# geometry ID: "X Y W H" of a window on the screen, as the X server has it now
# (xwininfo: xdotool counts the window manager's frame in twice).
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
                             /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}
visible() { xdotool search --onlyvisible --pid "$quovex_pid" 2>/dev/null || true; }

main_win=""
for _ in $(seq 100); do
    main_win=$(visible | head -n1)
    [ -n "$main_win" ] && break
    sleep 0.1
done
[ -n "$main_win" ] || fail "main window not shown: $(cat "$work/quovex.log")"
# at "X Y W H": waits up to 10 s for the main window to have that geometry.
at() {
    for _ in $(seq 50); do
        [ "$(geometry "$main_win")" = "$1" ] && return 0
        sleep 0.2
    done
    timeout 10 import -window root "$shots/failed.png" || true
    fail "main window at $(geometry "$main_win"), not at $1 (screenshot $shots/failed.png)"
}
at "100 120 200 100"
echo "ok: fixed main window at the normal place"
# Past the start phase, when the menu's "options" can be chosen.
sleep 3

opt_win=""
for _ in $(seq 5); do
    xdotool mousemove 200 170 click 3
    sleep 1
    xdotool key Down Return
    sleep 2
    # The options window is the one of its fixed size, 437 × 253.
    for w in $(visible); do
        read -r _ _ ww wh < <(geometry "$w")
        [ "$ww $wh" = "437 253" ] && opt_win=$w
    done
    [ -n "$opt_win" ] && break
done
[ -n "$opt_win" ] || fail "options window did not open (log: $(tail -n 20 "$work/quovex.log"))"
echo "ok: options window opened"

click_control cb_exp_ans

at "500 300 600 300"
echo "ok: main window at the expert place and size"
# It stays there while the window manager and the program settle.
for _ in $(seq 10); do
    now=$(geometry "$main_win")
    if [ "$now" != "500 300 600 300" ]; then
        timeout 10 import -window root "$shots/failed.png" || true
        fail "immovable window moved after the switch: now $now (screenshot $shots/failed.png)"
    fi
    sleep 0.3
done
timeout 10 import -window root "$shots/expert_fixed.png" || true
echo "ok: the immovable window stays at the expert place"

# The window manager's own move (Alt and drag) is undone: back to the expert place.
xdotool mousemove 800 450 keydown alt mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((800 + 20 * step)) $((450 + 10 * step)); sleep 0.1; done
xdotool mouseup 1 keyup alt
sleep 1
at "500 300 600 300"
echo "ok: a move by the window manager goes back to the expert place"

stop_quovex
echo "ok: fix mode e2e"
