# Debian's Prometheus and node_exporter for end-to-end tests; sourced after
# e2e_lib.sh, used inside the namespace after e2e_setup. Both listen on
# 127.0.0.1 only, keep their files under $work and go into `pids`, so
# e2e_cleanup ends them. Prometheus is given static targets and nothing else:
# no service discovery, no remote write or read, no alertmanager.

prom_port=${prom_port:-9090}
prom_url="http://127.0.0.1:$prom_port"

# start_prometheus JOB=HOST:PORT...: Prometheus scraping and evaluating every
# second; one job per JOB, a JOB named again gets the further targets. Returns
# once it answers queries (about 0.3 s); the first scrape follows some 5 to 7 s
# later (it takes up new targets on a fixed 5 s tick), so a test starts it
# before the program and lets that time overlap with the program's start.
start_prometheus() {
    command -v prometheus >/dev/null || fail "prometheus is not installed"
    local dir="$work/prometheus" arg job
    local -A targets=()
    local -a order=()
    [ "$#" -gt 0 ] || fail "start_prometheus: no JOB=HOST:PORT"
    mkdir -p "$dir/data"
    for arg in "$@"; do
        job=${arg%%=*}
        [ "$job" != "$arg" ] && [ -n "$job" ] && [ -n "${arg#*=}" ] \
            || fail "start_prometheus: $arg is not JOB=HOST:PORT"
        [ -n "${targets[$job]+set}" ] || order+=("$job")
        targets[$job]+="${targets[$job]:+, }'${arg#*=}'"
    done
    {
        printf 'global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n  evaluation_interval: 1s\n'
        printf 'scrape_configs:\n'
        for job in "${order[@]}"; do
            printf '  - job_name: %s\n    static_configs:\n      - targets: [%s]\n' "$job" "${targets[$job]}"
        done
    } >"$dir/prometheus.yml"
    # Prometheus looks its own host name up (the seed of its scrape offsets);
    # answered from the namespace's hosts file, that sends no DNS query.
    grep -qwF "$(uname -n)" /etc/hosts || printf '127.0.1.1 %s\n' "$(uname -n)" >>"$work/hosts"
    # A short retention and an explicit external address: nothing to compact
    # or look up while a test runs.
    prometheus --config.file="$dir/prometheus.yml" \
        --storage.tsdb.path="$dir/data" --storage.tsdb.retention.time=1h \
        --web.listen-address="127.0.0.1:$prom_port" --web.external-url="$prom_url/" \
        >"$dir/prometheus.log" 2>&1 &
    pids+=($!)
    await_server $! "$prom_url/-/ready" 300 "$dir/prometheus.log" "prometheus did not become ready"
}

# start_node_exporter DIR PORT: node_exporter with only the textfile collector,
# reading the *.prom files in DIR. Returns once it answers.
start_node_exporter() {
    command -v prometheus-node-exporter >/dev/null || fail "prometheus-node-exporter is not installed"
    local dir="$work/node_exporter_$2"
    mkdir -p "$dir"
    prometheus-node-exporter --collector.disable-defaults --collector.textfile \
        --collector.textfile.directory="$1" --web.disable-exporter-metrics \
        --web.listen-address="127.0.0.1:$2" >"$dir/node_exporter.log" 2>&1 &
    pids+=($!)
    await_server $! "http://127.0.0.1:$2/metrics" 100 "$dir/node_exporter.log" "node_exporter did not start"
}

# await_server PID URL TRIES LOG WHAT: returns once URL answers, polling every
# 0.1 s up to TRIES times; fails with WHAT and the end of LOG when the server
# has gone or the tries are used up.
await_server() {
    for _ in $(seq "$3"); do
        curl -fsS -o /dev/null "$2" 2>/dev/null && return 0
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    fail "$5: $(tail -n 20 "$4")"
}

# prom_query EXPR: the instant query's result as JSON (the `result` array).
# Fails when Prometheus refuses the expression.
prom_query() {
    local reply
    reply=$(curl -sS --get --data-urlencode "query=$1" "$prom_url/api/v1/query") \
        || fail "prometheus does not answer"
    jq -e '.status == "success"' <<<"$reply" >/dev/null || fail "query $1: $reply"
    jq -c '.data.result' <<<"$reply"
}

# prom_series_values EXPR START [END]: a line per series over START..END (Unix
# seconds or RFC 3339; END defaults to now), at 1 s steps: its labels as JSON,
# a tab, its values in time order. A time the series had no sample is left out.
prom_series_values() {
    local reply
    reply=$(curl -sS --get --data-urlencode "query=$1" --data-urlencode "start=$2" \
        --data-urlencode "end=${3:-$(date +%s)}" --data-urlencode "step=1" \
        "$prom_url/api/v1/query_range") || fail "prometheus does not answer"
    jq -e '.status == "success"' <<<"$reply" >/dev/null || fail "range query $1: $reply"
    jq -r '.data.result[] | "\(.metric | tojson)\t\([.values[][1]] | join(" "))"' <<<"$reply"
}

# prom_went_down_up EXPR START [END]: true when EXPR has at least one series
# over START..END and each of them was 1, later 0, later 1 again.
prom_went_down_up() {
    local lines
    lines=$(prom_series_values "$@") || fail "${lines#FAIL: }"
    [ -n "$lines" ] || return 1
    # Runs of one value count once: "1 1 0 0 0 1" is "1 0 1".
    cut -f2 <<<"$lines" | awk '{
        s = ""; last = ""
        for (i = 1; i <= NF; i++) if ($i != last) { s = s " " $i; last = $i }
        if (index(s " ", " 1 0 1 ") == 0) missing = 1
    } END { exit missing }'
}

# prom_await EXPR SECONDS: waits until the instant query EXPR has a result;
# fails after SECONDS with what the targets last said.
prom_await() {
    local end=$((SECONDS + $2)) result
    while [ "$SECONDS" -lt "$end" ]; do
        result=$(prom_query "$1") || fail "${result#FAIL: }"
        [ "$result" != "[]" ] && return 0
        sleep 0.5
    done
    fail "no result for $1 within $2 s; targets: $(curl -sS "$prom_url/api/v1/targets" \
        | jq -c '[.data.activeTargets[] | {job: .labels.job, health, lastError}]')"
}
