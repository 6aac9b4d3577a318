#!/usr/bin/env bash
# The diagnostics window of the real program, on a virtual X display inside a
# network namespace this script creates (see e2e_lib.sh). The window is
# opened from the main window's context menu with synthetic input and must show
# its line list; quitting with "cb_Registry leeren + beenden" checked must leave
# no settings file, while the same run without it leaves one.
#
#   bash debug_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb/ImageMagick/xdotool.
set -euo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import xdotool unshare ip mount" "screen_probe locate_widget" "$quovex" "$tests" "${3-}"

# --- inside the namespace ---------------------------------------------------
e2e_setup 10.77.0.2 quovex-debug
e2e_xvfb
shots="$tests/debug_e2e_shots"
rm -rf "$shots"
mkdir -p "$shots"

# await_window NAME: the X window id of the first window with exactly that title.
await_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window \"$1\"" >&2; return 1; }
    echo "$id"
}

# Visible windows of the program (the main window, its menu when open, ...).
# None found is a count of 0, not a failure (the program may have quit).
windows() { { xdotool search --onlyvisible --pid "$quovex_pid" 2>/dev/null || true; } | wc -l; }

# The main window at 100,120 (300 × 150). Its context menu starts with
# "options" (disabled during the start phase) and ends with "Debug", which is
# hidden until the hidden strip L_debug on the options window's first page has
# been clicked. menu KEY: right click on the main window, KEY once the menu is
# seen (which may take a while on a busy machine), then Return.
menu() {
    local before
    before=$(windows)
    xdotool mousemove 250 195 click 3
    for _ in $(seq 100); do [ "$(windows)" -gt "$before" ] && break; sleep 0.1; done
    xdotool key "$1" Return
}

# The options window at 500,420 (settings below): a light grey panel where the
# black root window was.
opts_x=500 opts_y=420
options_shown() { [ "$(share 000000 $((opts_x + 20)) $((opts_y + 40)) 380 150)" -lt 20 ]; }

open_diagnostics() {
    await_window "BFS Quovex" >/dev/null || fail "main window not shown: $(cat "$work/quovex.log")"
    # Past the start phase, when the menu's "options" can be chosen (during it,
    # Down would land on "exit").
    sleep 5
    local id=""
    for _ in 1 2 3 4 5; do
        menu Down
        sleep 2
        options_shown && break
    done
    cp "$work/shot.png" "$shots/options_$run_nr.png"
    options_shown || fail "options window did not open from the menu (screenshot $shots/options_$run_nr.png)"
    echo "ok: options window opened from the menu"
    # The hidden strip L_debug on the first page (settings below), clicked at a
    # few points across its width.
    local sx sy sw sh dx
    read -r sx sy sw sh < <(locate L_debug)
    [ "$sx" != none ] || fail "the strip L_debug is not shown"
    for dx in -2 0 2; do
        xdotool mousemove $((sx + sw / 2 + dx)) $((sy + sh / 2)) click 1
        sleep 0.3
    done
    timeout 10 import -window root "$shots/strip_clicked_$run_nr.png" || true
    # "options" again hides the options window, out of the way of the checks.
    for _ in 1 2 3; do
        menu Down
        sleep 2
        options_shown || break
    done
    options_shown && fail "options window did not close from the menu"
    # "Debug" is now the menu's last item: Up from no item wraps to it.
    for _ in 1 2 3; do
        menu Up
        id=$(await_window Quovex_debug 2>/dev/null) && break
        xdotool key Escape
    done
    [ -n "$id" ] || fail "the diagnostics window did not open from the menu"
    xdotool windowmove "$id" 0 0
    sleep 1
    diagnostics=$id
}

run() { # run CLICK_REGISTRY(0/1)
    run_nr=$1
    cat >"$conf" <<CONF
[General]
Expertenmodus=0
Window%20nor%20left=100
Window%20nor%20top=120
Window%20nor%20width=300
Window%20nor%20height=150
Window%20opt%20left=500
Window%20opt%20top=420
Register_nor=0
CONF
    start_quovex
    open_diagnostics
    local id=$diagnostics
    # The line list (white) fills the left of the window.
    local s
    s=$(share FFFFFF 20 20 560 600)
    cp "$work/shot.png" "$shots/diagnostics_$1.png"
    [ "$s" -ge 80 ] || fail "line list not seen: $s % white (screenshot $shots/diagnostics_$1.png)"
    echo "ok: diagnostics window opened from the menu ($s % of the list area white)"
    if [ "$1" = 1 ]; then
        click_control cb_Registry
        sleep 1
        timeout 10 import -window root "$shots/registry_checked.png" || true
    fi
    stop_quovex
}

run 0
grep -q "^Style=" "$conf" || fail "without cb_Registry the settings must be saved"
echo "ok: settings saved without cb_Registry"
run 1
[ ! -e "$conf" ] || fail "cb_Registry checked, yet settings were left: $(head -n 5 "$conf")"
ls "$XDG_CONFIG_HOME/Brightfold" | grep -q . && fail "leftovers in the settings folder: $(ls "$XDG_CONFIG_HOME/Brightfold")"
echo "ok: cb_Registry leaves no settings after quitting"
