#!/usr/bin/env bash
# The ping log of the real program: logging on, a target on the namespace's
# loopback that answers and then goes silent; after SIGTERM the log file holds
# the answered pings (rtt, status 0) and then the failed ones (rtt -1, status
# 11010), in ascending order, with CR LF line ends.
#
#   bash log_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount" "screen_probe icmp_responder" "$quovex" "$tests" "${3-}"
e2e_display_test log_e2e

logdir="$work/logs"
mkdir -p "$logdir"
: >"$logdir/pings.log"
cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
Expertenmodus=0
loggen=1
LogDir=$logdir/
LogFile=pings.log
Window%20nor%20left=100
Window%20nor%20top=120
CONF
answer 5
start_quovex
await "online" 40 90 00FF00 104 124 100 10
sleep 4
silence
await "offline" 40 90 FF0000 104 124 100 10
# Two failed pings at least (each waits for its 5 s time-out).
sleep 12
stop_quovex
log="$logdir/pings.log"
cp "$log" "$shots/pings.log"
[ -s "$log" ] || fail "log file empty after SIGTERM"
grep -qv $'\r$' "$log" && fail "a line without CR LF: $(cat -A "$log" | head)"
awk -F'\t' '
    NF != 8 { print "line " NR " has " NF " fields"; bad = 1 }
    $1 != prev + 1 && NR > 1 { print "line " NR ": nr " $1 " after " prev; bad = 1 }
    { prev = $1; sub(/\r$/, "", $8) }
    $3 > 0 && $7 == "0" { if (failed) { print "answer after a failure at line " NR; bad = 1 } ok++ }
    $3 == -1 && $7 == "11010" { failed++ }
    END {
        if (ok < 2) { print "only " ok " answered pings"; bad = 1 }
        if (failed < 2) { print "only " failed " failed pings"; bad = 1 }
        exit bad
    }' "$log" || fail "log content wrong: $(cat -A "$log")"
echo "ok: $(grep -c . "$log") lines, answered then failed, in order"
