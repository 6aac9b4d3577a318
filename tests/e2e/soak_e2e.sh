#!/usr/bin/env bash
# Three minutes of a misbehaving network (phases of 10 s): the short version of
# bench/soak. Fails on a crash, resident-set growth of 2 % or more, more than
# 16 threads, a lost setting or a lost log line.
#
#   bash soak_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
# Under AddressSanitizer freed memory sits in a quarantine that grows by design,
# so the resident-set growth is reported but not judged there.
if grep -q __asan_init "$1"; then export QUOVEX_SOAK_NO_RSS_LIMIT=1; fi
QUOVEX_BIN=$1 QUOVEX_TOOLS=$2 exec bash "$here/../../bench/soak" 3 10
