#!/usr/bin/env bash
# The options window of the real program on a virtual X display, inside a
# network namespace this script creates (loopback only, its own /etc/hosts and
# /etc/resolv.conf, its own settings and runtime folders). The window is opened
# from the main window's context menu by a right click, a new ping target is
# typed into its box and the test button pressed; the responder must then see
# the echoes go to the new target, and the settings saved at the end of the
# test must name it. Then the history page is opened by its tab and the
# journal switched off and on again; leaving the window saves each state. Last
# the monitoring page, reached by its tab (and the tab bar's arrows where its
# tab is out of sight): its HTTP export switched on is saved at once.
#
#   bash options_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb/ImageMagick/xdotool.
set -euo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount xdotool" "screen_probe icmp_responder locate_widget" "$quovex" "$tests" "${3-}"

# --- inside the namespace ---------------------------------------------------
alt=10.77.0.2
neu=10.77.0.3
e2e_setup "$alt" quovex-e2e
ip addr add "$neu/32" dev lo
printf '%s oldhost\n%s newhost\n' "$alt" "$neu" >>"$work/hosts"
shots="$tests/options_e2e_shots"
rm -rf "$shots"
mkdir -p "$shots"
e2e_xvfb

rm -f "$work/ready"
"$tests/icmp_responder" --host "$alt=5" --host "$neu=5" --log "$work/echo.log" \
    --ready "$work/ready" >"$work/responder.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || fail "icmp_responder did not start: $(cat "$work/responder.log")"

# Expert mode (the ping page exists only there), options window opening on the
# ping page at a known place.
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$alt
Expertenmodus=1
Register_exp=2
Farbe%20Hintergrund=4210752
Window%20exp%20left=100
Window%20exp%20top=120
Window%20exp%20width=600
Window%20exp%20height=300
Window%20opt%20left=500
Window%20opt%20top=420
CONF
start_quovex

shot() { timeout 10 import -window root "$work/shot.png"; }
echos_to() { grep -c "dst=$1 " "$work/echo.log" 2>/dev/null || true; }

for _ in $(seq 40); do [ "$(share 404040 100 120 600 300)" -ge 50 ] && break; sleep 1; done
[ "$(share 404040 100 120 600 300)" -ge 50 ] || fail "main window not shown: $(cat "$work/quovex.log")"
for _ in $(seq 20); do [ "$(echos_to "$alt")" -ge 1 ] && break; sleep 1; done
[ "$(echos_to "$alt")" -ge 1 ] || fail "the first target got no echo"
# Past the start phase, when the menu's "options" can be chosen.
sleep 3

# Right click on the main window, first item of its menu.
opts_x=500 opts_y=420
for _ in $(seq 5); do
    xdotool mousemove 300 250 click 3
    sleep 1
    xdotool key Down Return
    sleep 2
    # The options window is a light grey panel where the black root window was.
    [ "$(share 000000 $((opts_x + 20)) $((opts_y + 40)) 380 150)" -lt 20 ] && break
done
shot
cp "$work/shot.png" "$shots/options_open.png"
[ "$(share 000000 $((opts_x + 20)) $((opts_y + 40)) 380 150)" -lt 20 ] \
    || fail "options window did not open (screenshot $shots/options_open.png)"
echo "ok: options window opened from the context menu"
[ -f "$XDG_CONFIG_HOME/autostart/quovex.desktop" ] || fail "autostart entry not written on opening"
grep -q "^Exec=\"$quovex\"$" "$XDG_CONFIG_HOME/autostart/quovex.desktop" \
    || fail "autostart entry names another program: $(grep Exec "$XDG_CONFIG_HOME/autostart/quovex.desktop")"

# The target box and the test button of the ping page, found by their names.
click_control co_pingadr 1 3
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 50 "newhost"
sleep 0.5
before=$(echos_to "$neu")
click_control btn_pingip_test
for _ in $(seq 30); do [ "$(echos_to "$neu")" -ge $((before + 3)) ] && break; sleep 1; done
shot
cp "$work/shot.png" "$shots/target_taken_over.png"
[ "$(echos_to "$neu")" -ge $((before + 3)) ] \
    || fail "new target got $(echos_to "$neu") echoes (screenshot $shots/target_taken_over.png; log: $(tail -n 20 "$work/quovex.log"))"
# From now on only the new target is pinged.
tail -n 2 "$work/echo.log" | grep -vq "dst=$neu " && fail "old target still pinged: $(tail -n 5 "$work/echo.log")"
echo "ok: the new target is pinged"
# The end of the test saves the settings with the new target.
for _ in $(seq 10); do grep -q '^ping%20adress%20akt=newhost$' "$conf" && break; sleep 1; done
grep -q '^ping%20adress%20akt=newhost$' "$conf" || fail "new target not saved: $(grep -i ping "$conf")"
echo "ok: settings name the new target"

# The history page, reached by its tab as a user does.
click_control tab:ts_history
sleep 1
shot
cp "$work/shot.png" "$shots/history_page.png"
[ "$(locate cb_journal)" != none ] || fail "history page not shown (screenshot $shots/history_page.png)"
echo "ok: history page shown (screenshot $shots/history_page.png)"

# options_window SHOWN: the first item of the main window's context menu
# until the options window is shown (1) or hidden (0).
options_window() {
    for _ in $(seq 5); do
        xdotool mousemove 300 250 click 3
        sleep 1
        xdotool key Down Return
        sleep 2
        if [ "$1" = 1 ]; then [ "$(locate cb_journal)" != none ] && return 0
        else [ "$(locate cb_journal)" = none ] && return 0; fi
    done
    fail "options window not $([ "$1" = 1 ] && echo shown || echo hidden) from the menu"
}
# The journal off, then on again; hiding the window saves the settings.
for on in 0 1; do
    click_control cb_journal
    sleep 1
    options_window 0
    for _ in $(seq 10); do grep -q "^journal=$on\$" "$conf" && break; sleep 1; done
    grep -q "^journal=$on\$" "$conf" || fail "journal=$on not saved: $(grep '^journal' "$conf")"
    echo "ok: journal switched to $on and saved"
    options_window 1
done
# Neither switch troubled the journal file.
grep -q "quovex: .*journal" "$work/quovex.log" \
    && fail "the journal complained: $(grep 'quovex: .*journal' "$work/quovex.log")"

# The monitoring page; the HTTP export on with its defaults is saved at once,
# before the window is left.
click_tab ts_monitoring
sleep 1
shot
cp "$work/shot.png" "$shots/monitoring_page.png"
[ "$(locate cb_metrics_http)" != none ] \
    || fail "monitoring page not shown (screenshot $shots/monitoring_page.png)"
echo "ok: monitoring page shown (screenshot $shots/monitoring_page.png)"
grep -q '^metrics-listen=.' "$conf" && fail "metrics export on before it was switched on"
click_control cb_metrics_http
for _ in $(seq 10); do grep -q '^metrics-listen=127.0.0.1:9469$' "$conf" && break; sleep 1; done
shot
cp "$work/shot.png" "$shots/metrics_on.png"
grep -q '^metrics-listen=127.0.0.1:9469$' "$conf" \
    || fail "metrics-listen not saved (screenshot $shots/metrics_on.png): $(grep '^metrics' "$conf")"
echo "ok: HTTP export switched on and saved (screenshot $shots/metrics_on.png)"

stop_quovex
echo "ok: options e2e"
