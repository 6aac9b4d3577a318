#!/usr/bin/env bash
# Checks the example Prometheus files for a fleet: the scrape configuration
# with its target lists and rule file, the rules, and the rules' unit tests.
# Usage: prometheus_rules_check.sh <resources/prometheus folder>
set -euo pipefail
dir=$1
command -v promtool >/dev/null || { echo "SKIP: promtool missing"; exit 77; }
fail=0
promtool check config "$dir/prometheus.yml" || fail=1
promtool check rules "$dir/quovex.rules.yml" || fail=1
promtool test rules "$dir/quovex.rules.test.yml" || fail=1
exit "$fail"
