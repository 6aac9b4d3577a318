# Shared by bench/cost and bench/soak; sourced inside `unshare --net --mount`.
# Nothing here can reach the machine's network: the namespace holds only lo and
# a veth pair whose both ends stay in it.

lab_fail() { echo "FAIL: $*" >&2; exit 1; }

# lab_setup WORK: loopback, the target 8.8.8.8 on lo, the gateway 10.99.0.1 at
# the far end of a veth pair, private /etc/hosts (every page host of the
# default list is 127.0.0.1) and /etc/resolv.conf, and the answering target.
lab_setup() {
  local work=$1
  mount --make-rprivate /
  ip link set lo up
  ip addr add 8.8.8.8/32 dev lo
  ip link add qvgw0 type veth peer name qvgw1
  ip addr add 10.99.0.2/24 dev qvgw0
  ip addr add 10.99.0.1/24 dev qvgw1
  ip link set qvgw0 up
  ip link set qvgw1 up
  # Every gateway address the lab uses has a permanent neighbour entry, so that
  # a next hop never goes unresolved: a failed resolution makes the kernel send
  # "host unreachable", and some kernels count that packet to the machine's own
  # namespace. No step may take a veth end down either. Forwarding stays off, so
  # what reaches the far end for another address is dropped without an answer.
  local mac
  mac=$(ip -br link show dev qvgw1 | awk '{print $3}')  # /sys is the host's
  for gw in 10.99.0.1 10.99.0.3; do ip neigh replace "$gw" lladdr "$mac" dev qvgw0 nud permanent; done
  sysctl -qw net.ipv4.ip_forward=0
  ip route add default via 10.99.0.1 dev qvgw0
  sysctl -qw net.ipv4.ping_group_range="0 2147483647"
  if ip -o link show | grep -Ev ': (lo|qvgw0@qvgw1|qvgw1@qvgw0):' | grep -q .; then
    lab_fail "namespace holds more than lo and its own veth pair"
  fi
  {
    echo "127.0.0.1 localhost"
    # The machine's own name, as an installed system's hosts file has it; the
    # program looks it up for its diagnostics.
    echo "127.0.1.1 $(hostname)"
    grep -o '"https\?://[^/"]*' src/probes/public_address.cpp | sed 's|.*://||' | sort -u \
      | sed 's/^/127.0.0.1 /'
  } >"$work/hosts"
  printf 'nameserver 127.0.0.1\n' >"$work/resolv.conf"
  mount --bind "$work/hosts" /etc/hosts
  mount --bind "$work/resolv.conf" /etc/resolv.conf
  lab_answer "$work" 5
}

# lab_answer WORK MS [extra icmp_responder options]: (re)starts the target's answers.
lab_answer() {
  local work=$1 ms=$2
  shift 2
  [ -n "${lab_responder-}" ] && { kill "$lab_responder" 2>/dev/null || true; wait "$lab_responder" 2>/dev/null || true; }
  rm -f "$work/responder.ready"
  "$tools/icmp_responder" --host "8.8.8.8=$ms" --host 10.99.0.1=1 "$@" \
    --ready "$work/responder.ready" >>"$work/responder.log" 2>&1 &
  lab_responder=$!
  pids+=("$lab_responder")
  for _ in $(seq 50); do [ -e "$work/responder.ready" ] && return 0; sleep 0.1; done
  lab_fail "icmp_responder did not start: $(tail -n 5 "$work/responder.log")"
}

# lab_silence: the target stops answering.
lab_silence() {
  [ -n "${lab_responder-}" ] && { kill "$lab_responder" 2>/dev/null || true; wait "$lab_responder" 2>/dev/null || true; }
  lab_responder=""
}

# lab_serve WORK: the public-address page on 127.0.0.1:80; its mode is the
# content of WORK/page.mode (see tests/tools/page_modes_server.cpp).
lab_serve() {
  local work=$1
  echo valid >"$work/page.mode"
  "$tools/page_modes_server" 80 203.0.113.7 "$work/page.mode" >"$work/page.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q ready "$work/page.log" 2>/dev/null && return 0; sleep 0.1; done
  lab_fail "page_modes_server did not start: $(cat "$work/page.log")"
}

# lab_xvfb WORK GEOMETRY: a virtual display; sets DISPLAY.
lab_xvfb() {
  local work=$1
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  exec 3>&-
  [ -s "$work/display" ] || lab_fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}
