#!/usr/bin/env bash
# The real program on networks with IPv6, on a virtual X display, inside
# network namespaces this script creates. The program's namespace is joined by a
# veth pair to a router namespace of the test's own (nothing else: no link to
# the machine's network); the router holds the addresses the program pings
# (the default target's IPv6 address among them) and serves the address page.
#
# 1. IPv6 only (no IPv4 default route): with the default target kept, the
#    window turns green by pinging 2001:4860:4860::8888; the expert display's
#    target label shows a typed IPv6 target, wider than the default's; the
#    options show the IPv6 default router and the public IPv6 address that a
#    page served over IPv6 printed.
# 2. Dual stack, IPv4 preferred: the target is a name with both families; when
#    the IPv4 default route is removed while the program runs, the echoes move
#    to IPv6 and the window stays green.
#
#   bash ipv6_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare nsenter ip mount nft xdotool" \
    "screen_probe locate_widget page_server" "$quovex" "$tests" "${3-}"
e2e_display_test ipv6_e2e

default6=2001:4860:4860::8888
target6=2001:db8:2::9
target4=10.0.2.9
page6=2001:db8:2::80
public6=2001:db8:1::2

# --- the router: a namespace of this test, joined to ours by a veth pair ------
sysctl -qw net.ipv6.conf.default.accept_dad=0
unshare --net -- sleep 3600 &
router_pid=$!
pids+=("$router_pid")
in_router() { nsenter --net="/proc/$router_pid/ns/net" -- "$@"; }
for _ in $(seq 50); do
    [ "$(readlink "/proc/$router_pid/ns/net")" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.1
done
in_router sysctl -qw net.ipv6.conf.default.accept_dad=0
in_router ip link set lo up
ip link add qv0 type veth peer name qv1
ip link set qv1 netns "$router_pid"
in_router ip addr add fe80::1/64 dev qv1
in_router ip addr add 2001:db8:1::1/64 dev qv1
in_router ip addr add 10.0.1.1/24 dev qv1
for a in "$default6/128" "$target6/128" "$page6/128"; do in_router ip addr add "$a" dev lo; done
in_router ip addr add "$target4/32" dev lo
in_router ip link set qv1 up
ip addr add "$public6/64" dev qv0
ip link set qv0 up
ip -6 route add default via fe80::1 dev qv0
if ip -o link show | grep -Ev ': (lo|qv0@if[0-9]+):' | grep -q .; then
    fail "namespace holds more than lo and its veth to the router: $(ip -o link show)"
fi
if in_router ip -o link show | grep -Ev ': (lo|qv1@if[0-9]+):' | grep -q .; then
    fail "router holds more than lo and its veth: $(in_router ip -o link show)"
fi
ip -4 route show default | grep -q . && fail "an IPv4 default route exists"
for _ in $(seq 50); do ping -6 -c1 -W1 "$default6" >/dev/null 2>&1 && break; sleep 0.2; done \
    || true

# Echo requests the router takes in, counted by destination.
in_router nft -f - <<'NFT'
table inet watch {
    chain input {
        type filter hook input priority 0;
        ip6 daddr 2001:4860:4860::8888 icmpv6 type echo-request counter
        ip6 daddr 2001:db8:2::9 icmpv6 type echo-request counter
        ip daddr 10.0.2.9 icmp type echo-request counter
    }
}
NFT
# echoes_to ADDRESS: how many echo requests to ADDRESS the router has taken in.
echoes_to() {
    in_router nft list chain inet watch input \
        | awk -v a="$1" '$0 ~ ("daddr " a " ") { for (i = 1; i <= NF; i++) if ($i == "packets") print $(i + 1) }'
}

# echoed ADDRESS N: the router has taken in at least N echo requests to ADDRESS.
echoed() { [ "$(echoes_to "$1")" -ge "$2" ]; }

# The address pages, served by the router over IPv6 only: their hosts have
# only the router's IPv6 address, and the page names the program's.
page_server_in_router() {
    rm -f "$work/page.ready"
    in_router "$tests/page_server" "$public6" "$work/hosts" "$work/page.ready" "$page6" \
        >"$work/page.log" 2>&1 &
    pids+=($!)
    wait_for "$work/page.ready" "page_server did not start: $(cat "$work/page.log")"
}
page_server_in_router

shot() { timeout 10 import -window root "$work/shot.png"; }

# --- 1. IPv6 only: the default target ----------------------------------------
cat >"$conf" <<CONF
[General]
Expertenmodus=0
sprache=English
Window%20nor%20left=100
Window%20nor%20top=120
CONF
start_quovex
await "online over IPv6 with the default target" 40 90 00FF00 104 124 100 10
[ "$(echoes_to "$default6")" -ge 1 ] || fail "the IPv6 default target got no echo"
echo "ok: default target $default6 answered ($(echoes_to "$default6") echoes)"
stop_quovex
grep -q '^ping%20adress%20akt=8.8.8.8$\|^ping%20adress%20akt=default$' "$conf" \
    || fail "the default target was not kept as the default: $(grep 'adress akt' "$conf")"

# --- 1. IPv6 only: the expert display's target label -------------------------
# Only the target label is shown, in magenta on grey; its ink is measured from
# the left in strips of 8 pixels.
ink_width() {
    shot
    local x last=0
    for x in $(seq 100 8 690); do
        read -r n _ < <("$tests/screen_probe" "$work/shot.png" "$x" 120 8 40 FF00FF)
        [ "$n" -gt 0 ] && last=$((x + 8 - 100))
    done
    echo "$last"
}
expert_conf() {
    cat >"$conf" <<CONF
[General]
$1
Expertenmodus=1
sprache=English
Farbe%20Hintergrund=4210752
Farbe%20Stift=4210752
Farbe%20pip%20IP=16711935
Anzeige%20loc%20IP=0
Anzeige%20rip%20IP=0
Anzeige%20wan%20IP=0
Anzeige%20cur%20IP=0
Anzeige%20max%20IP=0
Anzeige%20dur%20IP=0
Anzeige%20min%20IP=0
Window%20exp%20left=100
Window%20exp%20top=120
Window%20exp%20width=600
Window%20exp%20height=300

Window%20opt%20left=500
Window%20opt%20top=420
CONF
}
expert_conf ""
start_quovex
await "expert window" 40 50 404040 100 120 600 300
sleep 6
default_width=$(ink_width)
cp "$work/shot.png" "$shots/expert_default_target.png"
stop_quovex
expert_conf "ping%20adress%20akt=[$target6]"
start_quovex
await "expert window" 40 50 404040 100 120 600 300
until_true "IPv6 target pinged" 20 echoed "$target6" 2
sleep 3
target_width=$(ink_width)
cp "$work/shot.png" "$shots/expert_ipv6_target.png"
echo "target label: ${default_width} px for the default, ${target_width} px for $target6"
[ "$default_width" -gt 0 ] || fail "no target label drawn for the default (screenshot $shots/expert_default_target.png)"
[ "$target_width" -gt $((default_width * 3 / 2)) ] \
    || fail "the IPv6 target's label is not wider than the default's (screenshots in $shots)"

# --- 1. IPv6 only: the options' IPv6 router and public IPv6 address -----------
for _ in $(seq 5); do
    xdotool mousemove 300 250 click 3
    sleep 1
    xdotool key Down Return
    sleep 2
    [ "$(locate tab:ts_ip)" != none ] && break
done
click_tab ts_ip
gateway_shown() { [ "$(shown_text e_routeriplanv6)" = "fe80::1%qv0" ]; }
public_shown() { [ "$(shown_text e_routerwanipv6)" = "$public6" ]; }
reopen_options() {
    # The page reads the addresses when it is shown.
    click_tab ts_pin
    sleep 0.5
    click_tab ts_ip
    sleep 0.5
}
for _ in $(seq 60); do
    gateway_shown && public_shown && break
    reopen_options
    sleep 1
done
shot
cp "$work/shot.png" "$shots/options_ipv6_addresses.png"
gateway_shown || fail "IPv6 router not shown: '$(shown_text e_routeriplanv6)' (screenshot $shots/options_ipv6_addresses.png)"
public_shown || fail "public IPv6 address not shown: '$(shown_text e_routerwanipv6)' (page log: $(cat "$work/page.log"))"
echo "ok: the options show the IPv6 router $(shown_text e_routeriplanv6) and the public address $(shown_text e_routerwanipv6)"
stop_quovex

# --- 2. Dual stack: IPv4 goes away under a name with both families -----------
ip addr add 10.0.1.2/24 dev qv0
ip route add default via 10.0.1.1 dev qv0
printf '%s both.test\n%s both.test\n' "$target4" "$target6" >>"$work/hosts"
# Prefer IPv4, as a system may be told to (RFC 6724's precedence of IPv4-mapped).
printf 'precedence ::ffff:0:0/96 100\n' >"$work/gai.conf"
[ -e /etc/gai.conf ] || touch /etc/gai.conf
mount --bind "$work/gai.conf" /etc/gai.conf
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=both.test
Expertenmodus=0
sprache=English
ping-speed=1000
Window%20nor%20left=100
Window%20nor%20top=120
CONF
start_quovex
await "online over IPv4" 40 90 00FF00 104 124 100 10
until_true "echoes to the IPv4 address" 20 echoed "$target4" 3
v6_before=$(echoes_to "$target6")
ip route del default via 10.0.1.1 dev qv0
t0=$(date +%s)
red=0
while [ $(($(date +%s) - t0)) -lt 12 ]; do
    [ "$(share FF0000 104 124 100 10)" -ge 50 ] && { red=1; cp "$work/shot.png" "$shots/dual_stack_red.png"; }
    sleep 1
done
v4_after=$(echoes_to "$target4")
sleep 3
[ "$(echoes_to "$target4")" -eq "$v4_after" ] || fail "echoes still reach the IPv4 address"
[ "$(echoes_to "$target6")" -gt $((v6_before + 5)) ] \
    || fail "the echoes did not move to IPv6: $(echoes_to "$target6") after $v6_before"
[ "$red" = 0 ] || fail "the window turned red when IPv4 went away (screenshot $shots/dual_stack_red.png)"
shot
cp "$work/shot.png" "$shots/dual_stack_after.png"
echo "ok: IPv4 removed, the echoes went to $target6 ($(echoes_to "$target6")) and the window stayed green"
stop_quovex
