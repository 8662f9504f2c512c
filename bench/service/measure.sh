#!/usr/bin/env bash
# Measures the listing service on loopback with wrk on both of its stores
# side by side: SQLite (a temporary file) and PostgreSQL (a throwaway cluster
# reached by a Unix socket), each seeded with the same 100,000 demo listings.
# Each path is measured on each store and beside a ceiling: a bare
# cpp-httplib server (ceiling.cpp) answering a fixed body of the same size.
# The CPU time that each server spends per answer is read from /proc around
# each wrk run. Then the 10,000-listing list answer's size and time with and
# without gzip on each store.
#
#   bench/service/measure.sh [path/to/parcelwise-service]
#
# Defaults: the release build (build/service/parcelwise-service); 10 s per
# path, 2 wrk threads, 8 connections. Override with PW_BENCH_DURATION,
# PW_BENCH_CONNECTIONS and PW_BENCH_LISTINGS; PW_PG_BINDIR names the
# PostgreSQL server's programs (default: the newest /usr/lib/postgresql/*/bin).
# Raw wrk output goes to bench/results/ (not kept in git).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
binary=${1:-$root/build/service/parcelwise-service}
duration=${PW_BENCH_DURATION:-10s}
connections=${PW_BENCH_CONNECTIONS:-8}
listings=${PW_BENCH_LISTINGS:-100000}
pg_bin=${PW_PG_BINDIR:-$(printf '%s\n' /usr/lib/postgresql/*/bin | sort -V | tail -n 1)}
command -v wrk >/dev/null || { echo "measure.sh: wrk is not installed (apt-get install wrk)" >&2; exit 1; }
pkg-config --exists cpp-httplib || { echo "measure.sh: cpp-httplib is not installed (apt-get install libcpp-httplib-dev)" >&2; exit 1; }
[[ -x $binary ]] || { echo "measure.sh: no service binary at $binary" >&2; exit 1; }
[[ -n $pg_bin && -x $pg_bin/initdb ]] || { echo "measure.sh: no PostgreSQL server (apt-get install postgresql-15)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "measure.sh: /usr/bin/time is not installed (apt-get install time)" >&2; exit 1; }

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
work=$(mktemp -d)
# PostgreSQL refuses to run as root: then its cluster belongs to "nobody", in
# a folder of its own that "nobody" can enter (the socket lives there too).
pg_dir=$(mktemp -d /tmp/pw-bench-pg-XXXXXX)
as_server_user=()
if [[ $(id -u) == 0 ]]; then
  chown nobody: "$pg_dir"
  as_server_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --)
fi
# Set by start_service below.
sqlite_pid="" sqlite_origin="" sqlite_seed_s=""
pg_pid="" pg_origin="" pg_seed_s=""
ceiling_pid=""
postmaster=""
cleanup() {
  for p in $sqlite_pid $pg_pid $ceiling_pid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  # The postmaster is no child of ours (pg_ctl detaches it): stop it by its
  # PID (a fast shutdown) and wait for it to go.
  if [[ -n $postmaster ]]; then
    kill -INT "$postmaster" 2>/dev/null || true
    for _ in $(seq 300); do kill -0 "$postmaster" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$postmaster" 2>/dev/null || true
  fi
  rm -rf "$work" "$pg_dir"
}
trap cleanup EXIT

now() { date +%s.%N; }
seconds() { awk "BEGIN { printf \"%.1f\", $2 - $1 }"; }

# Starts the service on a store, seeded, and waits until it listens.
# Sets the named variables: NAME_pid, NAME_origin, NAME_seed_s.
start_service() {
  local name=$1 db=$2 started
  started=$(now)
  "$binary" --port 0 --db "$db" --seed demo --demo-listings "$listings" >"$work/$name-out" 2>"$work/$name-log" &
  printf -v "${name}_pid" %s "$!"
  local pid=$!
  until grep -qs '^listening on ' "$work/$name-out"; do
    kill -0 "$pid" 2>/dev/null || { echo "measure.sh: the service on $name did not start" >&2; cat "$work/$name-log" >&2; exit 1; }
    sleep 0.2
  done
  printf -v "${name}_seed_s" %s "$(seconds "$started" "$(now)")"
  printf -v "${name}_origin" %s "$(sed -n 's/^listening on //p' "$work/$name-out")"
}

# The throwaway cluster: no TCP port, nothing synced to disk (the figures are
# about reads; nothing needs to survive the run).
"${as_server_user[@]}" env LC_ALL=C "$pg_bin/initdb" -D "$pg_dir/data" -U pw -A trust -E UTF8 --locale=C --no-sync \
  >"$pg_dir/initdb.log" 2>&1 || { cat "$pg_dir/initdb.log" >&2; exit 1; }
cat >>"$pg_dir/data/postgresql.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$pg_dir'
fsync = off
synchronous_commit = off
full_page_writes = off
shared_buffers = 256MB
EOF
"${as_server_user[@]}" "$pg_bin/pg_ctl" start -w -t 60 -D "$pg_dir/data" -l "$pg_dir/server.log" >/dev/null ||
  { cat "$pg_dir/server.log" >&2; exit 1; }
postmaster=$(head -n 1 "$pg_dir/data/postmaster.pid")
"$pg_bin/createdb" -h "$pg_dir" -U pw parcelwise
pg_uri="postgresql:///parcelwise?host=$pg_dir&user=pw"

start_service sqlite "$work/listings.db"
start_service pg "$pg_uri"
# VACUUM sets the visibility map that index-only scans read and ANALYZE gives
# the planner its figures, as autovacuum would on a store in use; done now,
# neither runs in the middle of a measurement.
"$pg_bin/psql" -q -X -h "$pg_dir" -U pw -d parcelwise -c 'VACUUM (ANALYZE)' -c 'CHECKPOINT'
pg_size=$("$pg_bin/psql" -X -A -t -h "$pg_dir" -U pw -d parcelwise -c 'SELECT pg_size_pretty(pg_database_size(current_database()))')

# shellcheck disable=SC2046
g++ -O2 -std=c++20 "$here/ceiling.cpp" $(pkg-config --cflags --libs cpp-httplib) -pthread -o "$work/ceiling"
"$work/ceiling" >"$work/ceiling-out" &
ceiling_pid=$!
until grep -qs '^listening on ' "$work/ceiling-out"; do sleep 0.1; done
ceiling=$(sed -n 's/^listening on //p' "$work/ceiling-out")

mkdir -p "$root/bench/results"
raw="$root/bench/results/service-$(date -u +%Y%m%dT%H%M%SZ).txt"
{
  echo "# $(date -u +%FT%TZ) $(uname -srm), $(nproc) cores, load average: $load_at_start before seeding," \
       "$(cut -d' ' -f1-3 /proc/loadavg) after"
  echo "# $listings listings; SQLite: seeded in $sqlite_seed_s s, $(du -sh "$work" | cut -f1);" \
       "PostgreSQL $("$pg_bin/postgres" --version | awk '{ print $3 }'): seeded in $pg_seed_s s, $pg_size;" \
       "wrk -t2 -c$connections -d$duration"
} | tee "$raw"

# User plus system CPU time, in clock ticks, of the given processes and of
# their children (for PostgreSQL: the postmaster and the backends that serve
# the service's pool).
cpu_ticks() {
  local total=0 stat rest p
  local -a fields
  for stat in /proc/[0-9]*/stat; do
    read -r rest 2>/dev/null <"$stat" || continue
    rest=${rest##*) }
    read -ra fields <<<"$rest"
    # After the command: state ppid ... utime (12th) stime (13th).
    for p in "$@"; do
      if [[ $stat == "/proc/$p/stat" || ${fields[1]} == "$p" ]]; then
        total=$((total + fields[11] + fields[12]))
        break
      fi
    done
  done
  echo "$total"
}
ticks_per_s=$(getconf CLK_TCK)

# One wrk run against the servers with the given PIDs (a comma-separated
# list); prints "median_ms p99_ms rps errors server_us wrk_us", the last two
# the CPU time per answer of the servers and of wrk, and keeps the raw output.
run_wrk() {
  local pids=$1 url=$2; shift 2
  local -a pid_list
  IFS=, read -ra pid_list <<<"$pids"
  local output before after
  before=$(cpu_ticks "${pid_list[@]}")
  output=$(/usr/bin/time -f 'pw-wrk-cpu %U %S' -o "$work/wrk-cpu" \
           wrk -t"$((connections < 2 ? connections : 2))" -c"$connections" -d"$duration" --latency -s "$here/request.lua" "$@" "$url")
  after=$(cpu_ticks "${pid_list[@]}")
  printf '\n## %s %s\n%s\n%s\n' "$url" "$*" "$output" "$(cat "$work/wrk-cpu")" >>"$raw"
  local result
  result=$(grep '^pw-result' <<<"$output")
  field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$result"; }
  local requests
  requests=$(field requests)
  echo "$(field median_ms) $(field p99_ms) $(field rps) $(field errors)" \
       "$(awk "BEGIN { printf \"%.0f\", ($after - $before) / $ticks_per_s * 1e6 / $requests }")" \
       "$(awk '/^pw-wrk-cpu/ { printf "%.0f", ($2 + $3) * 1e6 / '"$requests"' }' "$work/wrk-cpu")"
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
# "16546" -> "16,546", whatever the locale.
grouped() { sed -e ':a' -e 's/\B[0-9]\{3\}\>/,&/' -e 'ta' <<<"$1"; }

errors_total=0
cpu_rows=()
printf '\n| path | bytes | ceiling requests/s | ceiling p50 / p99 ms | SQLite requests/s | SQLite p50 ms | SQLite p99 ms | PostgreSQL requests/s | PostgreSQL p50 ms | PostgreSQL p99 ms |\n' | tee -a "$raw"
printf '|---|---|---|---|---|---|---|---|---|---|\n' | tee -a "$raw"
for path in "/api/listings?limit=50" "/api/stats" "/api/stats/revenue?days=90" \
            "/api/listings?status=ACTIVE&limit=50" "/api/stats/marketplaces" "gzip /api/listings?limit=50"; do
  headers=()
  if [[ $path == gzip\ * ]]; then path=${path#gzip }; headers=(-H "Accept-Encoding: gzip"); fi
  # The ceiling sends as many bytes as the service on SQLite does for this
  # path; the PostgreSQL answer is shown beside it when its size differs.
  bytes=$(curl -fs -o /dev/null -w '%{size_download}' -H 'Content-Type: application/json' "${headers[@]}" "$sqlite_origin$path")
  pg_bytes=$(curl -fs -o /dev/null -w '%{size_download}' -H 'Content-Type: application/json' "${headers[@]}" "$pg_origin$path")
  curl -fs -o /dev/null "$ceiling/?bytes=$bytes"
  # Interleaved, so that a change in the machine's load touches all three alike.
  read -r s_median s_p99 s_rps s_errors s_us s_wrk_us < <(run_wrk "$sqlite_pid" "$sqlite_origin$path" "${headers[@]}")
  read -r p_median p_p99 p_rps p_errors p_us p_wrk_us < <(run_wrk "$pg_pid,$postmaster" "$pg_origin$path" "${headers[@]}")
  read -r c_median c_p99 c_rps c_errors c_us c_wrk_us < <(run_wrk "$ceiling_pid" "$ceiling/?bytes=$bytes")
  errors_total=$((errors_total + s_errors + p_errors + c_errors))
  label="\`$path\`"
  [[ ${#headers[@]} -gt 0 ]] && label="\`$path\`, gzip"
  shown_bytes=$(grouped "$bytes")
  [[ $pg_bytes != "$bytes" ]] && shown_bytes="$shown_bytes (PostgreSQL $(grouped "$pg_bytes"))"
  printf '| %s | %s | %s | %s / %s | %s (%s) | %s (%s) | %s (%s) | %s (%s) | %s (%s) | %s (%s) |\n' \
         "$label" "$shown_bytes" "$(grouped "$c_rps")" "$c_median" "$c_p99" \
         "$(grouped "$s_rps")" "$(ratio "$s_rps" "$c_rps")" "$s_median" "$(ratio "$s_median" "$c_median")" \
         "$s_p99" "$(ratio "$s_p99" "$c_p99")" \
         "$(grouped "$p_rps")" "$(ratio "$p_rps" "$c_rps")" "$p_median" "$(ratio "$p_median" "$c_median")" \
         "$p_p99" "$(ratio "$p_p99" "$c_p99")" | tee -a "$raw"
  cpu_rows+=("$(printf '| %s | %s | %s | %s | %s | %s | %s / %s / %s |' "$label" "$c_us" "$s_us" "$p_us" \
                "$(ratio "$s_us" "$c_us")" "$(ratio "$p_us" "$c_us")" "$c_wrk_us" "$s_wrk_us" "$p_wrk_us")")
done
echo "(in brackets: the ratio to the ceiling's figure in the same run; failed requests: $errors_total)" | tee -a "$raw"

# CPU time per answer, under the same load as above: what a request costs
# each server (the ceiling, the service on SQLite, the service plus the
# PostgreSQL backends), and what it costs wrk, which shares the machine.
printf '\n| path | CPU µs per answer: ceiling | service on SQLite | service + PostgreSQL | SQLite / ceiling | PostgreSQL / ceiling | wrk µs per request (ceiling / SQLite / PostgreSQL runs) |\n|---|---|---|---|---|---|---|\n' | tee -a "$raw"
printf '%s\n' "${cpu_rows[@]}" | tee -a "$raw"

# One connection, one request at a time: a request's latency with no
# queueing behind others.
path="/api/listings?limit=50"
bytes=$(curl -fs -o /dev/null -w '%{size_download}' -H 'Content-Type: application/json' "$sqlite_origin$path")
printf '\n| `%s`, one connection | requests/s | p50 ms | p99 ms | server CPU µs per answer |\n|---|---|---|---|---|\n' "$path" | tee -a "$raw"
connections_before=$connections
connections=1
for target in "ceiling|$ceiling_pid|$ceiling/?bytes=$bytes" "SQLite|$sqlite_pid|$sqlite_origin$path" \
              "PostgreSQL|$pg_pid,$postmaster|$pg_origin$path"; do
  IFS='|' read -r name pids url <<<"$target"
  read -r median p99 rps _ us _ < <(run_wrk "$pids" "$url")
  printf '| %s | %s | %s | %s | %s |\n' "$name" "$(grouped "$rps")" "$median" "$p99" "$us" | tee -a "$raw"
done
connections=$connections_before

# The largest list a screen asks for, one request at a time: the median of
# seven, as the body arrives on loopback (transfer plus the service's work).
printf '\n| 10,000-listing list | store | bytes | median of 7, ms |\n|---|---|---|---|\n' | tee -a "$raw"
for encoding in identity gzip; do
  for store in sqlite pg; do
    origin_var=${store}_origin
    times=()
    size=0
    for _ in 1 2 3 4 5 6 7; do
      read -r size seconds < <(curl -fs -o /dev/null -w '%{size_download} %{time_total}\n' \
        -H 'Content-Type: application/json' -H "Accept-Encoding: $encoding" "${!origin_var}/api/listings?limit=10000")
      times+=("$seconds")
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)
    printf '| %s | %s | %s | %s |\n' "$encoding" "$([[ $store == pg ]] && echo PostgreSQL || echo SQLite)" \
           "$(grouped "$size")" "$(awk "BEGIN { printf \"%.1f\", $median * 1000 }")" | tee -a "$raw"
  done
done
# The service's own work without HTTP, one call at a time on one thread,
# while both services are idle: needs the core library of the same build.
core=$(dirname "$binary")/libparcelwise-service-core.a
if [[ -f $core ]]; then
  # shellcheck disable=SC2046
  g++ -O2 -std=c++20 -I "$root/service/src" "$here/request_cost.cpp" "$core" \
      $(pkg-config --cflags --libs cpp-httplib libpq sqlite3 zlib libcrypto) -pthread -o "$work/request-cost"
  for store in sqlite pg; do
    echo
    echo "# per call without HTTP, $([[ $store == pg ]] && echo PostgreSQL || echo SQLite) (request_cost.cpp):"
    "$work/request-cost" "$([[ $store == pg ]] && echo "$pg_uri" || echo "$work/listings.db")" 2000
  done | tee -a "$raw"
else
  echo "(no $core beside the service binary: request_cost.cpp not run)"
fi
echo "# load average at end: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$raw"
echo
echo "raw output: $raw"
