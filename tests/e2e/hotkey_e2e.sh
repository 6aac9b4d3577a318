#!/usr/bin/env bash
# The address hot key of the real program on a virtual X display, inside a
# network namespace this script creates (loopback only, its own /etc/hosts and
# /etc/resolv.conf, its own settings and runtime folders). The public address
# comes from the test's own page server on the namespace's loopback. F2, pressed
# while a small text window of the test has the focus, must type prefix +
# address + suffix exactly, on a US and on a German layout, and leave the
# keymap as it was. With another client holding F2, start-up shows a message
# box and the program runs on; a SIGTERM while that box is up saves the
# settings and ends the program.
#
#   bash hotkey_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb, xdotool, setxkbmap, xkbcomp.
set -Eeuo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb xdotool setxkbmap xkbcomp unshare ip mount" \
    "icmp_responder page_server text_receiver key_grabber" "$quovex" "$tests" "${3-}"

# --- inside the namespace ---------------------------------------------------
ziel=10.77.0.2
adresse=203.0.113.7
e2e_setup "$ziel" quovex-hotkey
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND; quovex: $(tail -n 20 "$work/quovex.log" 2>/dev/null)"' ERR

"$tests/page_server" "$adresse" "$work/hosts" "$work/page.ready" >"$work/page.log" 2>&1 &
pids+=($!)
wait_for "$work/page.ready" "page_server did not start: $(cat "$work/page.log")"

"$tests/icmp_responder" --host "$ziel=5" --ready "$work/echo.ready" >"$work/responder.log" 2>&1 &
pids+=($!)
wait_for "$work/echo.ready" "icmp_responder did not start: $(cat "$work/responder.log")"

e2e_xvfb
setxkbmap us

# Prefix and suffix hold upper case, the Shift characters of both layouts and
# an umlaut, which a US layout has no key for.
prae='Wan IP *Ä< '
post=' >ä?z'
erwartet="$prae$adresse$post"
write_conf() {
    cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Hotkey-on=1
Hotkey-key=F2
Hotkey-prae="$prae"
Hotkey-post="$post"
CONF
}
write_conf

receiver_pid=""
start_receiver() {
    rm -f "$work/received" "$work/receiver.ready"
    "$tests/text_receiver" "$work/received" "$work/receiver.ready" >"$work/receiver.log" 2>&1 &
    receiver_pid=$!
    pids+=("$receiver_pid")
    wait_for "$work/receiver.ready" "text_receiver got no focus: $(cat "$work/receiver.log")"
}
stop_receiver() {
    kill "$receiver_pid" 2>/dev/null || true
    wait "$receiver_pid" 2>/dev/null || true
}
received() { cat "$work/received" 2>/dev/null || true; }

# press_and_expect WHAT: F2 into a fresh receiver; what arrives must be the
# whole expected text. Before the program has taken over the public address
# nothing at all is typed (the placeholder must never arrive); then it is
# pressed again.
press_and_expect() {
    local got=""
    for _ in $(seq 30); do
        start_receiver
        xdotool key F2
        # Typing is done once nothing more arrives for a second; nothing for
        # three seconds means nothing was typed.
        local last="" same=0
        for _ in $(seq 100); do
            got=$(received)
            if [ "$got" = "$last" ]; then
                same=$((same + 1))
                [ -n "$got" ] && [ "$same" -ge 10 ] && break
                [ -z "$got" ] && [ "$same" -ge 30 ] && break
            else
                same=0
            fi
            last=$got
            sleep 0.1
        done
        stop_receiver
        [ "$got" = "$erwartet" ] && { echo "ok: $1: typed '$got'"; return 0; }
        [ -z "$got" ] || fail "$1: typed '$got', expected '$erwartet' or nothing before the address is known"
        sleep 1
    done
    fail "$1: the public address never arrived (last: '$got'; page requests: $(wc -l <"$work/page.log"))"
}

# keymap_same WHAT BEFORE: the keymap now (borrowed keys are given back after
# a short while) equals the one saved in BEFORE.
keymap_same() {
    for _ in $(seq 50); do
        xkbcomp -xkb "$DISPLAY" "$work/after.xkb" 2>/dev/null
        cmp -s "$2" "$work/after.xkb" && { echo "ok: $1: keymap as before"; return 0; }
        sleep 0.2
    done
    fail "$1: keymap changed: $(diff "$2" "$work/after.xkb" | head -n 20)"
}

# --- US layout, then German ---------------------------------------------------
start_quovex
xkbcomp -xkb "$DISPLAY" "$work/us.xkb" 2>/dev/null
press_and_expect "US layout"
keymap_same "US layout" "$work/us.xkb"

setxkbmap de
xkbcomp -xkb "$DISPLAY" "$work/de.xkb" 2>/dev/null
cmp -s "$work/us.xkb" "$work/de.xkb" && fail "setxkbmap de changed nothing"
press_and_expect "German layout"
keymap_same "German layout" "$work/de.xkb"
stop_quovex
setxkbmap us

# --- another client holds F2 --------------------------------------------------
"$tests/key_grabber" F2 "$work/grab.ready" >"$work/grabber.log" 2>&1 &
pids+=($!)
wait_for "$work/grab.ready" "key_grabber did not start: $(cat "$work/grabber.log")"
# await_startup_box: the loader's message box comes before the main window:
# one visible window, small; its id in `box`.
await_startup_box() {
    box=""
    for _ in $(seq 100); do
        box=$(xdotool search --onlyvisible --name '^BFS Quovex$' 2>/dev/null | head -n1 || true)
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || fail "no message box at start-up: $(tail -n 20 "$work/quovex.log")"
    read -r w h < <(xdotool getwindowgeometry "$box" | awk '/Geometry/ { split($2, a, "x"); print a[1], a[2] }')
    [ "$w" -lt 600 ] && [ "$h" -lt 300 ] || fail "the window shown first is ${w}x$h, not a message box"
}
start_quovex
await_startup_box
# The focus wait is bounded: a box that never takes the focus must fail below,
# not hang the test.
for _ in 1 2 3; do timeout 5 xdotool windowfocus --sync "$box" && break; done
xdotool key Return
# The program runs on: the box goes, the main window comes.
for _ in $(seq 100); do
    n=$(xdotool search --onlyvisible --name '^BFS Quovex$' 2>/dev/null | grep -vx "$box" | wc -l || true)
    [ "$n" -ge 1 ] && ! xdotool search --onlyvisible --name '^BFS Quovex$' 2>/dev/null | grep -qx "$box" && break
    sleep 0.1
done
kill -0 "$quovex_pid" || fail "quovex ended after the message"
xdotool search --onlyvisible --name '^BFS Quovex$' 2>/dev/null | grep -qx "$box" && fail "message box still open"
echo "ok: F2 held by another client: message box, program runs on"
start_receiver
xdotool key F2
sleep 2
[ -z "$(received)" ] || fail "F2 typed '$(received)' although another client holds it"
stop_receiver
stop_quovex

# --- the session ends while the start-up box is up ------------------------------
# A log-out then must end the program through its session-end path: the box
# goes, the settings are saved (the start stamp "Style" is written only by a
# save), the program ends with success.
write_conf
start_quovex
await_startup_box
stop_quovex
grep -q '^Style=' "$conf" || fail "settings not saved at the end of the session: $(cat "$conf")"
grep -qx 'Hotkey-on=1' "$conf" || fail "saved settings lost Hotkey-on: $(cat "$conf")"
echo "ok: SIGTERM while the start-up box is up: saved and ended"
echo "ok: hot key"
