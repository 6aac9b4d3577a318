#!/usr/bin/env bash
# Restart after a lasting loss in the real program: expert mode, restart on with
# a 5 s countdown, a target that stops answering. The blinking restart window
# appears in the middle of the screen, and about 5 s later the fake logind on a
# private bus (standing in for the system bus) receives Reboot(interactive=true).
#
#   bash restart_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
. "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "$@" -- dbus-daemon build:screen_probe build:icmp_responder build:fake_logind
e2e_setup restart_e2e

dbus-daemon --config-file="$(dirname "$(readlink -f "$0")")/../support/private_bus.conf" \
    --nofork --print-address=1 >"$work/bus" 2>"$work/bus.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
[ -s "$work/bus" ] || fail "dbus-daemon did not start: $(cat "$work/bus.log")"
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/bus")
"$tests/fake_logind" "$DBUS_SYSTEM_BUS_ADDRESS" "$work/calls" accept >"$work/logind.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/logind.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/logind.log" || fail "fake logind did not start: $(cat "$work/logind.log")"

cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=1
restart=1
sekunden%20bis%20restart=00:00:05
Farbe%20Hintergrund=4210752
Window%20exp%20left=0
Window%20exp%20top=0
Window%20exp%20width=400
Window%20exp%20height=200
CONF
answer 5
start_quovex
await "expert window" 40 50 404040 0 0 400 200
sleep 5
silence
# The restart window: 366 × 157 centred on the 1280 × 800 screen, red or white.
red_or_white() {
    local r w
    r=$(share FF0000 457 321 366 157)
    w=$(share FFFFFF 457 321 366 157)
    [ "$r" -ge 30 ] || [ "$w" -ge 30 ]
}
until_true "restart window shown" 60 red_or_white
cp "$work/shot.png" "$shots/restart_window.png"
shown=$(date +%s)
has_call() { grep -q 'Reboot interactive=true' "$work/calls" 2>/dev/null; }
until_true "logind received the reboot call" 30 has_call
took=$(( $(date +%s) - shown ))
[ "$took" -ge 3 ] || fail "reboot requested after $took s, before the 5 s countdown"
[ "$(grep -c Reboot "$work/calls")" -eq 1 ] || fail "more than one call: $(cat "$work/calls")"
stop_quovex
echo "ok: reboot requested $took s after the window appeared"
