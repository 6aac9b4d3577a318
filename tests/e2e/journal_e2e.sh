#!/usr/bin/env bash
# The connection journal of the real program, with a gateway it can watch: a
# veth pair whose both ends stay in the test's namespace carries the default
# route, and its far address is the gateway, answered by an icmp_responder of
# its own. The target falls silent while the gateway answers (an "internet"
# outage), later both fall silent (a "local" one). Afterwards the journal holds
# both with their scopes and lengths, `--report --format json` prints them, the
# fake notification service on a private session bus got a start and an end
# for each (the end in place of the start), and the history window opened from
# the context menu lists both.
#
#   bash journal_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount xdotool dbus-daemon sqlite3 jq" \
    "screen_probe icmp_responder locate_widget fake_notifications" "$quovex" "$tests" "${3-}"
e2e_display_test journal_e2e

# --- the gateway: 10.99.0.1 at the far end of a veth pair ---------------------
gw=10.99.0.1
ip link add qvgw0 type veth peer name qvgw1
ip addr add 10.99.0.2/24 dev qvgw0
ip addr add "$gw/24" dev qvgw1
ip link set qvgw0 up
ip link set qvgw1 up
# A permanent neighbour entry: the next hop never goes unresolved (an
# unresolved one makes the kernel send "host unreachable"). Forwarding stays
# off, so what the far end gets for another address is dropped there.
mac=$(ip -br link show dev qvgw1 | awk '{print $3}')
ip neigh replace "$gw" lladdr "$mac" dev qvgw0 nud permanent
sysctl -qw net.ipv4.ip_forward=0
ip route add default via "$gw" dev qvgw0
if ip -o link show | grep -Ev ': (lo|qvgw0@qvgw1|qvgw1@qvgw0):' | grep -q .; then
    fail "namespace holds more than lo and its own veth pair"
fi

gateway_pid=""
# gateway_answer: the gateway answers echoes (each request is a line in $work/gateway.log).
gateway_answer() {
    start_responder gateway_pid gateway_responder "$gw" 1 --log "$work/gateway.log"
}
gateway_silence() { stop_responder "$gateway_pid"; }

# --- a private session bus with the fake notification service -----------------
dbus-daemon --config-file="$(dirname "$0")/../support/private_bus.conf" \
    --nofork --print-address=1 >"$work/session_bus" 2>"$work/session_bus.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/session_bus" ] && break; sleep 0.1; done
[ -s "$work/session_bus" ] || fail "dbus-daemon did not start: $(cat "$work/session_bus.log")"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session_bus")
calls="$work/notifications"
"$tests/fake_notifications" "$DBUS_SESSION_BUS_ADDRESS" "$calls" >"$work/fake_notifications.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q ready "$work/fake_notifications.log" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$work/fake_notifications.log" || fail "fake notification service did not start: $(cat "$work/fake_notifications.log")"

# --- the run ------------------------------------------------------------------
# The shortest ping interval, so that an outage's start and end (the first
# unanswered and the first answered ping) lie close to the moments the test
# silences and wakes the hosts; told after 4 s, well within the 20 s the
# outages last.
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=0
sprache=English
ping-speed=1000
journal=1
notify=1
notify-after-s=4
Window%20nor%20left=100
Window%20nor%20top=120
CONF
answer 5
gateway_answer
start_quovex
await "online" 40 90 00FF00 104 124 100 10
# The host queries find the gateway by an echo, then the witness asks it (every
# 20 s while all answer, every 2 s from the first unanswered ping on): once a
# second request has reached it, it is watched.
gateway_asked() {
    local n
    n=$(grep -c "dst=$gw " "$work/gateway.log" 2>/dev/null) || true
    [ "${n:-0}" -ge 2 ]
}
until_true "gateway watched" 30 gateway_asked
sleep 2

# The truth: from the moment the target no longer answers to the moment it is
# told to answer again (no echo sent before that can be answered).
now() { date +%s.%N; }
# Outage 1: the target is silent, the gateway answers.
silence
t0=$(now)
sleep 20
t1=$(now)
answer 5
echo "internet outage: target silent for $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }') s"
sleep 15
# Outage 2: the gateway and the target are silent.
gateway_silence
silence
t2=$(now)
sleep 20
gateway_answer
t3=$(now)
answer 5
echo "local outage: both silent for $(awk -v a="$t2" -v b="$t3" 'BEGIN { printf "%.2f", b - a }') s"

# --- the journal -----------------------------------------------------------------
# A minute's rows are stored once the minute has ended.
db="$HOME/.local/share/Brightfold/Quovex/journal.sqlite"
query() { sqlite3 -readonly -batch -noheader -separator ' ' "$db" "$1" 2>/dev/null; }
ended_outages() {
    local n
    n=$(query 'SELECT count(*) FROM outages WHERE end_ms IS NOT NULL') || true
    [ "${n:-0}" -ge 2 ]
}
until_true "both outages stored" 90 ended_outages
rows=$(query 'SELECT scope, start_ms, end_ms FROM outages ORDER BY start_ms')
echo "journal: $(echo "$rows" | tr '\n' ';')"
[ "$(query 'SELECT count(*) FROM outages')" = 2 ] || fail "not two outages: $rows"
[ "$(echo "$rows" | awk '{print $1}' | tr '\n' ' ')" = "internet local " ] \
    || fail "scopes are not internet then local: $rows"
# close TRUTH_S MEASURED_S WHAT: within 2 s.
close() {
    awk -v t="$1" -v m="$2" 'BEGIN { d = m - t; if (d < 0) d = -d; exit !(d <= 2) }' \
        || fail "$3 lasted $2 s by the journal, $1 s by the test"
    echo "ok: $3 $2 s (test: $1 s)"
}
truth1=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
truth2=$(awk -v a="$t2" -v b="$t3" 'BEGIN { printf "%.3f", b - a }')
read -r d1 d2 < <(echo "$rows" | awk '{ printf "%.3f ", ($3 - $2) / 1000 } END { print "" }')
close "$truth1" "$d1" "internet outage"
close "$truth2" "$d2" "local outage"

# --- the report, while the program runs --------------------------------------------
"$quovex" --report --format json >"$work/report.json" 2>"$work/report.err" \
    || fail "--report failed: $(cat "$work/report.err")"
cp "$work/report.json" "$shots/report.json"
report=$(jq -r '.outages[] | "\(.scope) \(.duration_s)"' "$work/report.json") \
    || fail "report is no JSON: $(head -c 2000 "$work/report.json")"
[ "$(echo "$report" | awk '{print $1}' | tr '\n' ' ')" = "internet local " ] \
    || fail "report lists other outages: $report"
[ "$(echo "$report" | awk '{ printf "%.3f ", $2 }')" = "$d1 $d2 " ] \
    || fail "report's durations ($report) differ from the journal's ($d1 $d2)"
echo "ok: report lists internet $d1 s and local $d2 s"

# --- the notifications -------------------------------------------------------------
# The fake answers Notify with 7, 8, ... in the order of the calls. A start names
# the scope; one told again because the scope turned out otherwise later (the
# gateway's silence takes an echo time-out to show) replaces the one before.
# Each end ("Connection back", naming the length in whole seconds) replaces
# the start told last.
cp "$calls" "$shots/notifications.txt" 2>/dev/null || true
[ -s "$calls" ] || fail "no notification received"
awk -v lengths="$d1 $d2" '
    function replaces(line) {
        match(line, / replaces=[0-9]+ /)
        return substr(line, RSTART + 10, RLENGTH - 11) + 0
    }
    function start(kind) {
        if (last && replaces($0) != last) { print "start " $0 " does not replace the start " last; bad = 1 }
        last = id
        scope = kind
    }
    BEGIN { split(lengths, lasted, " ") }
    { id = NR + 6 }
    / summary=Internet connection lost body=Your router still answers\.$/ { start("internet"); next }
    / summary=Local network lost body=Your router does not answer\.$/ { start("local"); next }
    / summary=Connection lost body=The ping address does not answer\.$/ { start("unknown"); next }
    / summary=Connection back body=The outage lasted [0-9]+ s\.$/ {
        ends++
        if (!last || replaces($0) != last) { print "end " $0 " does not replace the start " last; bad = 1 }
        match($0, /lasted [0-9]+ s/)
        named = substr($0, RSTART + 7, RLENGTH - 9) + 0
        if (named - lasted[ends] > 0.51 || lasted[ends] - named > 0.51) {
            print "end " $0 " names another length than " lasted[ends] " s"; bad = 1
        }
        told = told scope " "
        last = 0
        next
    }
    { print "unexpected notification: " $0; bad = 1 }
    END {
        if (ends != 2) { print ends + 0 " ends instead of 2"; bad = 1 }
        if (told != "internet local ") { print "the ends followed starts of " told; bad = 1 }
        exit bad
    }' "$calls" || fail "notifications wrong: $(cat "$calls")"
echo "ok: notifications: $(grep -c . "$calls") calls, starts internet and local, each end in place of its start"

# --- the history window, from the context menu --------------------------------------
menu_item_shown() { [ "$(locate MHistory)" != none ]; }
xdotool mousemove 150 150 click 3
until_true "context menu open" 15 menu_item_shown
click_control MHistory
table_shown() { [ "$(locate tv_outages)" != none ]; }
until_true "history window open" 15 table_shown
# The table marks each row with its scope's colour: red for the internet, orange
# for the local network.
marks() {
    local x y w h internet local_
    read -r x y w h < <(locate tv_outages)
    [ "$x" != none ] || return 1
    timeout 10 import -window root "$work/shot.png" || return 1
    read -r internet _ < <("$tests/screen_probe" "$work/shot.png" "$x" "$y" "$w" "$h" D62728)
    read -r local_ _ < <("$tests/screen_probe" "$work/shot.png" "$x" "$y" "$w" "$h" FF7F0E)
    [ "$internet" -ge 20 ] && [ "$local_" -ge 20 ]
}
until_true "history window lists an internet and a local outage" 20 marks
cp "$work/shot.png" "$shots/journal_history.png"
stop_quovex
echo "ok: history window shown (screenshot $shots/journal_history.png)"
