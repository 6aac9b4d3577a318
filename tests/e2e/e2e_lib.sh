# Shared by the end-to-end scripts: sourced, not run. A script calls
# e2e_enter "$@" first (re-runs it inside a fresh network and mount namespace),
# then e2e_setup, which leaves it on a private virtual display with loopback
# only, its own /etc/hosts and /etc/resolv.conf and its own settings folders.
#
# Variables: quovex, tests, work, conf, shots, ziel, DISPLAY.

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

# e2e_enter SCRIPT QUOVEX TESTS [--inside] -- TOOL...: checks root and the tools
# outside (a program name, or build:NAME for a helper of the test build), then
# re-executes SCRIPT inside the namespaces.
e2e_enter() {
    local script=$1
    quovex=$(readlink -f "$2")
    tests=$(readlink -f "$3")
    shift 3
    if [ "${1-}" = "--inside" ]; then return 0; fi
    [ "${1-}" = "--" ] && shift
    [ "$(id -u)" -eq 0 ] || skip "needs root to create a network namespace"
    local tool
    for tool in Xvfb import unshare ip mount; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    # The rest: programs, or helpers of the build when "$tests/<name>" should exist.
    for tool in "$@"; do
        case $tool in
            build:*) [ -x "$tests/${tool#build:}" ] || fail "$tests/${tool#build:} has not been built" ;;
            *) command -v "$tool" >/dev/null || skip "$tool is not installed" ;;
        esac
    done
    exec unshare --net --mount -- bash "$script" "$quovex" "$tests" --inside
}

# e2e_setup NAME: the inside of the namespace; NAME names the screenshot folder.
e2e_setup() {
    ziel=10.77.0.2
    work=$(mktemp -d /tmp/quovex-e2e.XXXXXX)
    pids=()
    trap e2e_cleanup EXIT

    mount --make-rprivate /
    ip link set lo up
    ip addr add "$ziel/32" dev lo
    # Refuse to go on if anything but loopback exists here.
    if ip -o link show | grep -v ': lo:' | grep -q .; then fail "namespace has more than loopback"; fi

    printf '127.0.0.1 localhost\n%s pinghost\n' "$ziel" >"$work/hosts"
    printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
    mount --bind "$work/hosts" /etc/hosts
    mount --bind "$work/resolv.conf" /etc/resolv.conf

    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brightfold" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    # Neither the machine's session bus nor its system bus (logind would take a
    # restart request): both point at nothing unless a test starts its own.
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-system-bus"
    conf="$XDG_CONFIG_HOME/Brightfold/Quovex.conf"
    shots="$tests/$1_shots"
    rm -rf "$shots"
    mkdir -p "$shots"

    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb

    # Under LeakSanitizer: the system's D-Bus library, which Qt's X11 platform loads,
    # keeps a buffer to the end; that is not the program's to free.
    printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
    export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

e2e_cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

responder_pid=""
# The target answers echoes after $1 ms (the kernel's own answers, which the
# responder switches off, take under a millisecond: too fast for the graph).
answer() {
    rm -f "$work/ready"
    "$tests/icmp_responder" --host "$ziel=$1" --ready "$work/ready" >"$work/responder.log" 2>&1 &
    responder_pid=$!
    pids+=("$responder_pid")
    for _ in $(seq 50); do [ -e "$work/ready" ] && break; sleep 0.1; done
    [ -e "$work/ready" ] || fail "icmp_responder did not start: $(cat "$work/responder.log")"
}
silence() {
    kill "$responder_pid"
    wait "$responder_pid" 2>/dev/null || true
}

quovex_pid=""
start_quovex() {
    "$quovex" >"$work/quovex.log" 2>&1 &
    quovex_pid=$!
    pids+=("$quovex_pid")
}
stop_quovex() {
    kill -TERM "$quovex_pid"
    for _ in $(seq 100); do kill -0 "$quovex_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$quovex_pid" 2>/dev/null && fail "quovex did not end within 10 s of SIGTERM"
    wait "$quovex_pid" || fail "quovex ended with status $? after SIGTERM: $(tail -n 40 "$work/quovex.log")"
}

# share COLOUR X Y W H: per cent of the rectangle's pixels in that colour now.
share() {
    timeout 10 import -window root "$work/shot.png" || { echo 0; return; }
    read -r n total < <("$tests/screen_probe" "$work/shot.png" "$2" "$3" "$4" "$5" "$1")
    echo $((n * 100 / total))
}
# await WHAT SECONDS MIN COLOUR X Y W H: waits until at least MIN per cent match.
await() {
    local what=$1 secs=$2 min=$3 s=0
    shift 3
    for _ in $(seq "$secs"); do
        s=$(share "$@")
        if [ "$s" -ge "$min" ]; then
            # Kept for a look at what the test saw.
            cp "$work/shot.png" "$shots/${what// /_}.png"
            echo "ok: $what ($s %)"
            return 0
        fi
        sleep 1
    done
    cp "$work/shot.png" "$shots/failed.png"
    fail "$what: only $s % after $secs s (screenshot $shots/failed.png; log: $(cat "$work/quovex.log"))"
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
