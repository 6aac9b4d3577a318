# Shared steps of the end-to-end scripts; sourced, not run. A script sets
# `quovex` and `tests`, calls e2e_enter (which re-runs it inside a fresh network
# and mount namespace), then e2e_setup inside, and uses the helpers below.

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

# e2e_enter SCRIPT "SYSTEM TOOLS" "TEST PROGRAMS" QUOVEX TESTS [--inside]:
# outside the namespace, checks root, the system tools and the test programs in
# TESTS, then runs SCRIPT again in a new network and mount namespace with
# "--inside" added. Returns at once inside.
e2e_enter() {
    [ "${6-}" = "--inside" ] && return 0
    [ "$(id -u)" -eq 0 ] || skip "needs root to create a network namespace"
    local tool
    for tool in $2; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
    for tool in $3; do [ -x "$tests/$tool" ] || fail "$tests/$tool has not been built"; done
    exec unshare --net --mount -- bash "$1" "$4" "$5" --inside
}

# e2e_setup TARGET PREFIX: inside: a work folder (removed at exit with every
# process in `pids`), loopback up with TARGET on it and nothing else, its own
# /etc/hosts ("pinghost" is TARGET; $work/hosts may be appended to) and
# /etc/resolv.conf, its own home, settings and runtime folders ($conf is the
# settings file).
e2e_setup() {
    work=$(mktemp -d "/tmp/$2.XXXXXX")
    pids=()
    trap e2e_cleanup EXIT
    mount --make-rprivate /
    ip link set lo up
    ip addr add "$1/32" dev lo
    # Refuse to go on if anything but loopback exists here.
    if ip -o link show | grep -v ': lo:' | grep -q .; then fail "namespace has more than loopback"; fi
    printf '127.0.0.1 localhost\n%s pinghost\n' "$1" >"$work/hosts"
    printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
    mount --bind "$work/hosts" /etc/hosts
    mount --bind "$work/resolv.conf" /etc/resolv.conf
    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brightfold" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    conf="$XDG_CONFIG_HOME/Brightfold/Quovex.conf"
    # Under LeakSanitizer: the system's D-Bus library, which Qt's X11 platform
    # loads, keeps a buffer to the end; that is not the program's to free.
    printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
    export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

e2e_cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # A process that does not end on SIGTERM must not hold the test up.
    local alive
    for _ in $(seq 50); do
        alive=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# e2e_xvfb: a virtual display of 1280 × 800; exports DISPLAY for the X11 platform.
e2e_xvfb() {
    # A folder of sockets of its own: an earlier test's server, still shutting
    # down, would otherwise remove the socket file of this one's display.
    mkdir -p /tmp/.X11-unix
    mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
}

# wait_for FILE WHAT: up to 10 s for FILE to exist.
wait_for() {
    for _ in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.1; done
    fail "$2"
}

quovex_pid=""
start_quovex() {
    QUOVEX_LOCATOR_SOCKET="$work/locator" "$quovex" >"$work/quovex.log" 2>&1 &
    quovex_pid=$!
    pids+=("$quovex_pid")
}
# locate NAME: "x y width height" of the visible control with that object name
# ("tab:NAME" for the tab of a page; an item of an open menu by its action's
# name), "none" when no such control is shown.
locate() {
    "$tests/locate_widget" "$work/locator" "$1" || echo none
}
# shown_text NAME: the text the visible line edit or label of that name shows.
shown_text() {
    "$tests/locate_widget" "$work/locator" "text:$1" || echo none
}
# click_control NAME [BUTTON [REPEAT]]: moves the pointer to the middle of the
# control as a user would and clicks it; fails when it is not shown.
click_control() {
    local r
    r=$(locate "$1")
    [ "$r" != none ] || fail "control $1 is not shown"
    set -- "$1" "${2:-1}" "${3:-1}" $r
    xdotool mousemove $(($4 + $6 / 2)) $(($5 + $7 / 2)) click --repeat "$3" "$2"
}
# click_tab PAGE: clicks the tab of that page as a user does; a tab the bar has
# scrolled out of sight is brought in with the bar's arrows first.
click_tab() {
    local arrow
    for arrow in ScrollRightButton ScrollLeftButton; do
        for _ in $(seq 10); do
            if [ "$(locate "tab:$1")" != none ]; then
                click_control "tab:$1"
                return 0
            fi
            [ "$(locate "$arrow")" != none ] || break
            click_control "$arrow"
            sleep 0.3
        done
    done
    fail "the tab of $1 is not shown"
}
stop_quovex() {
    kill -TERM "$quovex_pid"
    for _ in $(seq 100); do kill -0 "$quovex_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$quovex_pid" 2>/dev/null && fail "quovex did not end within 10 s of SIGTERM"
    wait "$quovex_pid" || fail "quovex ended with status $? after SIGTERM: $(tail -n 40 "$work/quovex.log")"
}

# e2e_no_buses: neither the machine's session bus nor its system bus (logind
# would take a restart request); both point at nothing unless a test starts its own.
e2e_no_buses() {
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
}

# e2e_system_bus: a private bus in place of the system bus, for a fake logind.
e2e_system_bus() {
    dbus-daemon --config-file="$(dirname "${BASH_SOURCE[0]}")/../support/private_bus.conf" \
        --nofork --print-address=1 >"$work/bus" 2>"$work/bus.log" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || fail "dbus-daemon did not start: $(cat "$work/bus.log")"
    export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/bus")
}

logind_pid=""
# fake_logind MODE: (re)starts a fake logind on the private system bus that
# answers Reboot with MODE (accept, refuse, hold); each call is a line in $work/calls.
fake_logind() {
    if [ -n "$logind_pid" ]; then
        kill "$logind_pid"
        wait "$logind_pid" 2>/dev/null || true
    fi
    : >"$work/logind.log"
    "$tests/fake_logind" "$DBUS_SYSTEM_BUS_ADDRESS" "$work/calls" "$1" >"$work/logind.log" 2>&1 &
    logind_pid=$!
    pids+=("$logind_pid")
    for _ in $(seq 100); do grep -q ready "$work/logind.log" 2>/dev/null && break; sleep 0.1; done
    grep -q ready "$work/logind.log" || fail "fake logind did not start: $(cat "$work/logind.log")"
}

# start_restart_watch COUNTDOWN: the program in expert mode (grey window of
# 400 × 200 at 0,0) with the restart after a loss on and a countdown of
# COUNTDOWN ("hh:mm:ss"), its target answering, and a few seconds online.
start_restart_watch() {
    cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=1
restart=1
sekunden%20bis%20restart=$1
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
}

# start_responder VAR NAME HOST MS [ARGS...]: an icmp_responder that answers
# HOST's echoes after MS ms (more options in ARGS); its pid goes into VAR, its
# output into $work/NAME.log.
start_responder() {
    local var=$1 name=$2 host=$3 ms=$4
    shift 4
    rm -f "$work/$name.ready"
    "$tests/icmp_responder" --host "$host=$ms" --ready "$work/$name.ready" "$@" \
        >>"$work/$name.log" 2>&1 &
    printf -v "$var" %s "$!"
    pids+=("$!")
    for _ in $(seq 50); do [ -e "$work/$name.ready" ] && break; sleep 0.1; done
    [ -e "$work/$name.ready" ] || fail "icmp_responder for $host did not start: $(cat "$work/$name.log")"
}
# stop_responder PID: that responder no longer answers.
stop_responder() {
    kill "$1"
    wait "$1" 2>/dev/null || true
}

responder_pid=""
# answer MS: the target `ziel` answers echoes after MS ms.
answer() { start_responder responder_pid responder "$ziel" "$1"; }
silence() { stop_responder "$responder_pid"; }

# share COLOUR X Y W H: per cent of the rectangle's pixels in that colour now.
share() {
    timeout 10 import -window root "$work/shot.png" || { echo 0; return; }
    read -r n total < <("$tests/screen_probe" "$work/shot.png" "$2" "$3" "$4" "$5" "$1")
    echo $((n * 100 / total))
}
# await WHAT SECONDS MIN COLOUR X Y W H: waits until at least MIN per cent match
# (screenshots go to $shots).
await() {
    local what=$1 secs=$2 min=$3 s=0
    shift 3
    for _ in $(seq "$secs"); do
        s=$(share "$@")
        if [ "$s" -ge "$min" ]; then
            cp "$work/shot.png" "$shots/${what// /_}.png"
            echo "ok: $what ($s %)"
            return 0
        fi
        sleep 1
    done
    cp "$work/shot.png" "$shots/failed.png"
    fail "$what: only $s % after $secs s (screenshot $shots/failed.png; log: $(cat "$work/quovex.log"; tail -n 30 "$work/stderr.log" 2>/dev/null))"
}
# until_true WHAT SECONDS COMMAND...: polls COMMAND once a second.
until_true() {
    local what=$1 secs=$2
    shift 2
    for _ in $(seq "$secs"); do
        if "$@"; then echo "ok: $what"; return 0; fi
        sleep 1
    done
    timeout 10 import -window root "$shots/failed.png" || true
    fail "$what: not within $secs s (log: $(tail -n 40 "$work/quovex.log"))"
}

# e2e_display_test NAME: the usual inside set-up of a test on the display:
# target 10.77.0.2 as `ziel`, screenshots in $tests/NAME_shots, Xvfb, no buses.
e2e_display_test() {
    ziel=10.77.0.2
    e2e_setup "$ziel" quovex-e2e
    shots="$tests/$1_shots"
    rm -rf "$shots"
    mkdir -p "$shots"
    e2e_xvfb
    e2e_no_buses
}
