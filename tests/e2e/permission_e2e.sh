#!/usr/bin/env bash
# The real program as an ordinary user who may open neither an ICMP ping socket
# (net.ipv4.ping_group_range closed in this namespace) nor a raw socket (no
# cap_net_raw), on a virtual X display inside a network namespace this script
# creates. The target answers, yet the window must show offline, the reason
# must be printed once on standard error and shown once in a message box.
#
#   bash permission_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb/ImageMagick/xdotool/setpriv.
set -euo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount xdotool setpriv sysctl" "screen_probe icmp_responder" \
    "$quovex" "$tests" "${3-}"

# --- inside the namespace ---------------------------------------------------
e2e_display_test permission_e2e
sysctl -q -w net.ipv4.ping_group_range="1 0"
answer 5

user=65534
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=0
Window%20nor%20left=100
Window%20nor%20top=120
Window%20nor%20width=400
Window%20nor%20height=200
CONF
chmod 755 "$work"
chown -R "$user:$user" "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"

setpriv --reuid="$user" --regid="$user" --clear-groups --inh-caps=-all -- \
    "$quovex" >"$work/quovex.log" 2>"$work/stderr.log" &
quovex_pid=$!
pids+=("$quovex_pid")

await "offline colour although the target answers" 40 90 FF0000 104 124 292 20

boxes() { xdotool search --onlyvisible --name '^BFS Quovex$' 2>/dev/null | wc -l; }
# The main window and one message box.
box_shown() { [ "$(boxes)" -ge 2 ]; }
until_true "message box shown" 20 box_shown
# Several more echoes fail; neither the box nor the text comes again.
sleep 6
[ "$(boxes)" = 2 ] || fail "expected the main window and one box, found $(boxes) windows"
timeout 10 import -window root "$shots/message_box.png" || true
[ "$(grep -c 'cannot send pings' "$work/stderr.log")" = 1 ] ||
    fail "the reason should be on standard error once: $(cat "$work/stderr.log")"
grep -q 'net.ipv4.ping_group_range' "$work/stderr.log" || fail "the sysctl is not named"
grep -q 'setcap cap_net_raw+ep' "$work/stderr.log" || fail "the capability is not named"
echo "ok: reason printed once and shown in one box"

stop_quovex
echo "PASS"
