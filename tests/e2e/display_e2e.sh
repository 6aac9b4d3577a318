#!/usr/bin/env bash
# The real program on a virtual X display, inside a network namespace this script
# creates (loopback only, its own /etc/hosts and /etc/resolv.conf, its own
# settings and runtime folders). The ping target is an address on the
# namespace's loopback. Screenshots must show the online colours while it
# answers and the offline colours once it stops; SIGTERM must leave the window
# geometry in the settings file; expert mode must draw bars.
#
#   bash display_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb/ImageMagick.
set -euo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount" "screen_probe icmp_responder" "$quovex" "$tests" "${3-}"

# --- inside the namespace ---------------------------------------------------
ziel=10.77.0.2
e2e_setup "$ziel" quovex-e2e
shots="$tests/display_e2e_shots"
rm -rf "$shots"
mkdir -p "$shots"

e2e_xvfb

# --- normal mode: online, offline, geometry kept at SIGTERM ------------------
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=0
Window%20nor%20left=100
Window%20nor%20top=120
Window%20nor%20width=400
Window%20nor%20height=200
CONF
answer 5
start_quovex
# Inside the window (300 × 150 at 100,120), above the status text: online green,
# then offline red.
await "online colour" 40 90 00FF00 104 124 292 20
silence
await "offline colour" 40 90 FF0000 104 124 292 20
stop_quovex
grep -q '^Style=' "$conf" || fail "settings were not saved at SIGTERM"
# The stored 400 × 200 is more than normal mode allows; what comes back is the
# window as it stood.
for kv in 'left=100' 'top=120' 'width=300' 'height=150'; do
    grep -q "^Window%20nor%20$kv\$" "$conf" || fail "geometry value $kv missing after SIGTERM: $(grep Window "$conf")"
done
echo "ok: settings and window geometry saved at SIGTERM"

# --- expert mode: bars in the pen colour -----------------------------------
# Background grey, unlike the display's black root window; pen cyan (stored
# blue-green-red), so that no label shares its colour.
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=1
Farbe%20Hintergrund=4210752
Farbe%20Stift=16776960
Window%20exp%20left=100
Window%20exp%20top=120
Window%20exp%20width=600
Window%20exp%20height=300
CONF
answer 3
start_quovex
await "expert background" 40 50 404040 100 120 600 300
# Bars need times that differ: a slower answer stands above the fast ones.
sleep 6
silence
answer 60
await "bars in the pen colour" 40 1 00FFFF 100 120 600 300
stop_quovex
grep -q '^Window%20exp%20width=600$' "$conf" || fail "expert geometry missing after SIGTERM"
echo "ok: expert mode"
