#!/usr/bin/env bash
# The restart after a lasting loss stands down when it should. First the target
# answers again while the countdown window is up: the window goes and no reboot
# is asked for after the countdown. Then logind refuses the request (as when the
# user cancels the password prompt): the request is not repeated, not even a
# minute later, and the window does not come back during the same loss.
#
#   bash restart_cancel_e2e.sh <quovex-binary> <tests-build-dir>
set -euo pipefail
quovex=$(readlink -f "$1")
tests=$(readlink -f "$2")
source "$(dirname "$0")/e2e_lib.sh"
e2e_enter "$0" "Xvfb import unshare ip mount dbus-daemon xdotool" "screen_probe icmp_responder fake_logind" "$quovex" "$tests" "${3-}"
e2e_display_test restart_cancel_e2e

e2e_system_bus
window_up() { xdotool search --onlyvisible --name 'Restart after loss' >/dev/null 2>&1; }
window_gone() { ! window_up; }
calls() { if [ -f "$work/calls" ]; then grep -c Reboot "$work/calls" || true; else echo 0; fi; }
requested() { [ "$(calls)" -ge 1 ]; }

fake_logind accept
start_restart_watch 00:00:10

# 1. The connection comes back during the countdown.
silence
until_true "restart window up" 80 window_up
timeout 10 import -window root "$shots/countdown.png" || true
answer 5
until_true "restart window gone once the target answers" 10 window_gone
sleep 12 # past the 10 s countdown
[ "$(calls)" -eq 0 ] || fail "reboot requested although the connection came back: $(cat "$work/calls")"
echo "ok: no reboot after the connection came back"

# 2. The request is refused.
fake_logind refuse
sleep 6 # confirmed online again, so the next loss arms the countdown anew
silence
until_true "restart window up again" 80 window_up
until_true "one reboot request" 30 requested
until_true "window gone after the refusal" 10 window_gone
sleep 65 # longer than the pause after which a request used to be repeated
[ "$(calls)" -eq 1 ] || fail "the refused request was repeated: $(cat "$work/calls")"
window_gone || fail "the restart window came back during the same loss"
stop_quovex
echo "ok: a refused request cancels this restart"
