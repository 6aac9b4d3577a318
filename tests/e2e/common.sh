# Shared steps of the end-to-end tests; sourced, not run. Each test calls
#   e2e_enter "$0" "$@"              (re-runs itself in a new namespace, or skips)
#   e2e_namespace ADDR... -- HOSTS   (loopback addresses, /etc/hosts lines)
#   e2e_xvfb                         (virtual display; sets DISPLAY)
# and finds $work (removed at exit), $conf (the settings file) and pids+=()
# (ended at exit).

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

# e2e_enter SCRIPT QUOVEX TESTS [--inside] [TOOLS...]
e2e_enter() {
    local script=$1 quovex=$2 tests=$3 inside=${4-}
    shift 4 || true
    [ "$inside" = "--inside" ] && return 0
    [ "$(id -u)" -eq 0 ] || skip "needs root to create a network namespace"
    for tool in Xvfb import unshare ip mount "$@"; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    for tool in screen_probe icmp_responder; do
        [ -x "$tests/$tool" ] || fail "$tests/$tool has not been built"
    done
    exec unshare --net --mount -- bash "$script" "$quovex" "$tests" --inside
}

# e2e_namespace ADDR... -- HOSTLINE...: loopback with the addresses, private
# hosts and resolver files, private home, settings and runtime folders.
e2e_namespace() {
    work=$(mktemp -d /tmp/quovex-e2e.XXXXXX)
    pids=()
    trap e2e_cleanup EXIT
    mount --make-rprivate /
    ip link set lo up
    while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
        ip addr add "$1/32" dev lo
        shift
    done
    shift || true
    # Refuse to go on if anything but loopback exists here.
    if ip -o link show | grep -v ': lo:' | grep -q .; then fail "namespace has more than loopback"; fi
    printf '127.0.0.1 localhost\n' >"$work/hosts"
    for line in "$@"; do printf '%s\n' "$line" >>"$work/hosts"; done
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
    wait 2>/dev/null || true
    rm -rf "$work"
}

e2e_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb
}

# share COLOUR X Y W H: per cent of the rectangle's pixels in that colour now
# (the screenshot stays in $work/shot.png).
share() {
    timeout 10 import -window root "$work/shot.png" || { echo 0; return; }
    read -r n total < <("$tests/screen_probe" "$work/shot.png" "$2" "$3" "$4" "$5" "$1")
    echo $((n * 100 / total))
}

# stop_quovex PID: SIGTERM, and the program must end cleanly within 10 s.
stop_quovex() {
    kill -TERM "$1"
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && fail "quovex did not end within 10 s of SIGTERM"
    wait "$1" || fail "quovex ended with status $? after SIGTERM: $(tail -n 40 "$work/quovex.log")"
}
