#!/usr/bin/env bash
# Restart after a lasting loss in the real program: expert mode, restart on with
# a 5 s countdown, a target that stops answering. The blinking restart window
# appears in the middle of the screen, and about 5 s later the fake logind on a
# private bus (standing in for the system bus) receives Reboot(interactive=true).
#
#   bash restart_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount dbus-daemon xdotool" "screen_probe icmp_responder fake_logind" "$quovex" "$tests" "${3-}"
e2e_display_test restart_e2e

e2e_system_bus
fake_logind accept

start_restart_watch 00:00:05
silence
# The restart window appears: its title names it; polled often so that the
# time it was first seen is close to the time it appeared.
seen=""
for _ in $(seq 400); do
    if xdotool search --onlyvisible --name 'Restart after loss' >/dev/null 2>&1; then
        seen=$(date +%s.%N)
        break
    fi
    sleep 0.2
done
[ -n "$seen" ] || fail "no restart window within 80 s (log: $(tail -n 40 "$work/quovex.log"))"
# A screenshot while it counts down (it is hidden once the request goes out),
# taken beside the polling below so as not to delay it.
timeout 10 import -window root "$work/shot.png" &
shot=$!
called=""
for _ in $(seq 150); do
    if grep -q 'Reboot interactive=true' "$work/calls" 2>/dev/null; then
        called=$(date +%s.%N)
        break
    fi
    sleep 0.2
done
[ -n "$called" ] || fail "no reboot call within 30 s of the window"
took=$(awk -v a="$seen" -v b="$called" 'BEGIN { printf "%.1f", b - a }')
awk -v t="$took" 'BEGIN { exit !(t >= 4.5 && t <= 15) }' \
    || fail "reboot requested $took s after the window appeared, not after the 5 s countdown"
# The window itself: 366 × 157 centred on the 1280 × 800 screen, red or white.
wait "$shot" || fail "no screenshot of the restart window"
read -r red total < <("$tests/screen_probe" "$work/shot.png" 457 321 366 157 FF0000)
read -r white _ < <("$tests/screen_probe" "$work/shot.png" 457 321 366 157 FFFFFF)
cp "$work/shot.png" "$shots/restart_window.png"
[ $(((red + white) * 100 / total)) -ge 30 ] || fail "restart window not red or white (screenshot $shots/restart_window.png)"
[ "$(grep -c Reboot "$work/calls")" -eq 1 ] || fail "more than one call: $(cat "$work/calls")"
stop_quovex
echo "ok: reboot requested $took s after the window appeared"
