# Shared by the end-to-end scripts: enter a network namespace of their own and
# run the real program there on a virtual X display. Source it, then call
# e2e_enter "$@" first thing; everything after runs inside.
#
#   e2e_enter <quovex-binary> <tests-build-dir> [--inside]   (re-executes the script)
#   e2e_setup <extra /etc/hosts lines>                       (namespace, folders, Xvfb)
#   start_quovex / stop_quovex                               (SIGTERM, must end cleanly)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

# Exit 77 (skipped) without root or without the tools; otherwise runs the calling
# script again inside a fresh network and mount namespace.
e2e_enter() {
    quovex=$(readlink -f "$1")
    tests=$(readlink -f "$2")
    if [ "${3-}" = "--inside" ]; then
        return 0
    fi
    [ "$(id -u)" -eq 0 ] || skip "needs root to create a network namespace"
    for tool in Xvfb import unshare ip mount ${E2E_TOOLS-}; do
        command -v "$tool" >/dev/null || skip "$tool is not installed"
    done
    for tool in screen_probe icmp_responder; do
        [ -x "$tests/$tool" ] || fail "$tests/$tool has not been built"
    done
    exec unshare --net --mount -- bash "$0" "$quovex" "$tests" --inside
}

# Loopback only, own hosts and resolver files, own settings and runtime folders,
# an Xvfb display. Sets work, conf, pids and DISPLAY.
e2e_setup() {
    work=$(mktemp -d /tmp/quovex-e2e.XXXXXX)
    pids=()
    trap e2e_cleanup EXIT

    mount --make-rprivate /
    ip link set lo up
    # Refuse to go on if anything but loopback exists here.
    if ip -o link show | grep -v ': lo:' | grep -q .; then fail "namespace has more than loopback"; fi

    printf '127.0.0.1 localhost\n%s' "${1-}" >"$work/hosts"
    printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
    mount --bind "$work/hosts" /etc/hosts
    mount --bind "$work/resolv.conf" /etc/resolv.conf

    export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_CONFIG_HOME/Brightfold" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    conf="$XDG_CONFIG_HOME/Brightfold/Quovex.conf"

    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    exec 3>&-
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb

    # Under LeakSanitizer: the system's D-Bus library, which Qt's X11 platform
    # loads, keeps a buffer to the end; that is not the program's to free.
    printf 'leak:libdbus-1.so\n' >"$work/lsan.supp"
    export LSAN_OPTIONS="suppressions=$work/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

e2e_cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # A process that does not end on SIGTERM must not hold the test up.
    for _ in $(seq 50); do
        local alive=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ "$alive" = 0 ] && break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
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
