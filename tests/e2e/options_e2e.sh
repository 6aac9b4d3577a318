#!/usr/bin/env bash
# The options window of the real program on a virtual X display, inside a
# network namespace this script creates (loopback only, its own /etc/hosts and
# /etc/resolv.conf, its own settings and runtime folders). The window is opened
# from the main window's context menu by a right click, a new ping target is
# typed into its box and the test button pressed; the responder must then see
# the echoes go to the new target, and the settings saved at the end of the
# test must name it.
#
#   bash options_e2e.sh <quovex-binary> <tests-build-dir>
#
# Exit 77 (skipped) without root or without Xvfb/ImageMagick/xdotool.
set -euo pipefail

quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

if [ "${3-}" != "--inside" ]; then
    [ "$(id -u)" -eq 0 ] || skip "needs root to create a network namespace"
    for tool in Xvfb import unshare ip mount xdotool; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    for tool in screen_probe icmp_responder; do
        [ -x "$tests/$tool" ] || fail "$tests/$tool has not been built"
    done
    exec unshare --net --mount -- bash "$0" "$quovex" "$tests" --inside
fi

# --- inside the namespace ---------------------------------------------------
alt=10.77.0.2
neu=10.77.0.3
work=$(mktemp -d /tmp/quovex-e2e.XXXXXX)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mount --make-rprivate /
ip link set lo up
ip addr add "$alt/32" dev lo
ip addr add "$neu/32" dev lo
if ip -o link show | grep -v ': lo:' | grep -q .; then fail "namespace has more than loopback"; fi

printf '127.0.0.1 localhost\n%s oldhost\n%s newhost\n' "$alt" "$neu" >"$work/hosts"
printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
mount --bind "$work/hosts" /etc/hosts
mount --bind "$work/resolv.conf" /etc/resolv.conf

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brightfold" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
conf="$XDG_CONFIG_HOME/Brightfold/Quovex.conf"
shots="$tests/options_e2e_shots"
rm -rf "$shots"
mkdir -p "$shots"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb

rm -f "$work/ready"
"$tests/icmp_responder" --host "$alt=5" --host "$neu=5" --log "$work/echo.log" \
    --ready "$work/ready" >"$work/responder.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -e "$work/ready" ] && break; sleep 0.1; done
[ -e "$work/ready" ] || fail "icmp_responder did not start: $(cat "$work/responder.log")"

printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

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
"$quovex" >"$work/quovex.log" 2>&1 &
quovex_pid=$!
pids+=("$quovex_pid")

shot() { timeout 10 import -window root "$work/shot.png"; }
# share COLOUR X Y W H: per cent of the rectangle's pixels in that colour now.
share() {
    shot || { echo 0; return; }
    read -r n total < <("$tests/screen_probe" "$work/shot.png" "$2" "$3" "$4" "$5" "$1")
    echo $((n * 100 / total))
}
echos_to() { grep -c "dst=$1 " "$work/echo.log" 2>/dev/null || true; }

for _ in $(seq 40); do [ "$(share 404040 100 120 600 300)" -ge 50 ] && break; sleep 1; done
[ "$(share 404040 100 120 600 300)" -ge 50 ] || fail "main window not shown: $(cat "$work/quovex.log")"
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

# The target box and the test button of the ping page (design places: page at
# 5,8 under the tab row, group at 8,80, box at 8,20, button at 318,20).
row_y=$((opts_y + 8 + 24 + 80 + 20 + 11))
xdotool mousemove $((opts_x + 5 + 8 + 8 + 60)) "$row_y" click --repeat 3 1
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 50 "newhost"
sleep 0.5
before=$(echos_to "$neu")
xdotool mousemove $((opts_x + 5 + 8 + 318 + 37)) "$row_y" click 1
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

kill -TERM "$quovex_pid"
for _ in $(seq 100); do kill -0 "$quovex_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$quovex_pid" 2>/dev/null && fail "quovex did not end within 10 s of SIGTERM"
wait "$quovex_pid" || fail "quovex ended with status $? after SIGTERM: $(tail -n 40 "$work/quovex.log")"
echo "ok: options e2e"
