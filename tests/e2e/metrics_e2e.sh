#!/usr/bin/env bash
# The metrics exports of the real program, watched by Debian's Prometheus: the
# endpoint is scraped every second, and so is node_exporter, whose textfile
# collector reads the program's file. The journal is off, so the outages the
# metrics count come from the exports' own following of the monitor. The
# target falls silent for 10 s: both jobs show quovex_up going 1, 0, 1 and the
# outage counted. The endpoint refuses what it does not serve and goes on
# serving; at the end of the program the file is gone.
#
#   bash metrics_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/prometheus_lib.sh"
e2e_enter "$0" "Xvfb unshare ip mount curl jq prometheus prometheus-node-exporter" \
    "icmp_responder" "$quovex" "$tests" "${3-}"
e2e_display_test metrics_e2e

endpoint=127.0.0.1:9101
textfile="$work/textfile"
mkdir -p "$textfile"
start_node_exporter "$textfile" 9100
# Started before the program: Prometheus takes its targets up some 5 s later.
start_prometheus quovex="$endpoint" node=127.0.0.1:9100

cat >"$conf" <<CONF
[General]
ping%20adress%20akt=$ziel
sprache=English
ping-speed=1000
journal=0
metrics-listen=$endpoint
metrics-textfile-dir=$textfile
CONF
answer 5
start_quovex

prom_await 'quovex_up{job="quovex"} == 1' 40
prom_await 'quovex_up{job="node"} == 1' 20
echo "ok: both jobs see the connection online"
[ -s "$textfile/quovex.prom" ] || fail "no quovex.prom in $textfile"

t0=$(($(date +%s) - 2))
silence
sleep 10
answer 5
# The end of the outage is counted, and both jobs have seen it.
prom_await 'sum by (job) (increase(quovex_outages_total{job="quovex"}[2m])) >= 1' 30
prom_await 'sum by (job) (increase(quovex_outages_total{job="node"}[2m])) >= 1' 20
prom_await 'quovex_up{job="node"} == 1' 10
# A range query ends at a whole second, which may lie before the newest
# sample: asked again until it is in.
for job in quovex node; do
    series="quovex_up{job=\"$job\"}"
    for _ in $(seq 10); do
        prom_went_down_up "$series" "$t0" && break
        sleep 1
    done
    prom_went_down_up "$series" "$t0" \
        || fail "quovex_up of job $job did not go 1, 0, 1: $(prom_series_values "$series" "$t0")"
    echo "ok: quovex_up of job $job went 1, 0, 1"
done
echo "outages: $(prom_query 'quovex_outages_total{job="quovex"}')"

# --- what the endpoint refuses, and that it goes on serving ---------------------
status() { curl -s -o /dev/null -w '%{http_code}' "$@" || true; }
[ "$(status -X POST --data x "http://$endpoint/metrics")" = 405 ] || fail "POST /metrics not refused with 405"
[ "$(curl -s -o /dev/null -D - -X POST --data x "http://$endpoint/metrics" | tr -d '\r' | grep -i '^allow:')" = "Allow: GET" ] \
    || fail "405 without Allow: GET"
[ "$(status "http://$endpoint/nothing")" = 404 ] || fail "unknown path not answered 404"
filler=$(head -c 9000 /dev/zero | tr '\0' a)
[ "$(status -H "X-Filler: $filler" "http://$endpoint/metrics")" = 413 ] \
    || fail "a request of 9 KB not refused with 413"
curl -sS -f "http://$endpoint/metrics" >"$work/scrape.txt" || fail "endpoint no longer serves"
cp "$work/scrape.txt" "$shots/scrape.txt"
cp "$textfile/quovex.prom" "$shots/quovex.prom"
for line in 'quovex_up 1' "quovex_target_info{target=\"$ziel\"} 1" 'quovex_build_info{version="[0-9.]*"} 1'; do
    grep -qx "$line" "$work/scrape.txt" || fail "endpoint does not show $line: $(cat "$work/scrape.txt")"
done
if command -v promtool >/dev/null; then
    promtool check metrics <"$work/scrape.txt" || fail "promtool refuses the endpoint's text"
    promtool check metrics <"$textfile/quovex.prom" || fail "promtool refuses the file"
fi
echo "ok: endpoint refuses POST, unknown path and 9 KB, and goes on serving"

stop_quovex
[ ! -e "$textfile/quovex.prom" ] || fail "quovex.prom left behind at the end of the program"
[ "$(status "http://$endpoint/metrics")" = 000 ] || fail "endpoint still answers after the end"
echo "ok: file removed and endpoint closed at the end"
