#!/usr/bin/env bash
# Measures the listing service on loopback with wrk against a store of
# 100,000 demo listings (seeded into a temporary file store first), each path
# beside a ceiling: a bare cpp-httplib server (ceiling.cpp) answering a fixed
# body of the same size. Then the 10,000-listing list answer's size and time
# with and without gzip.
#
#   bench/service/measure.sh [path/to/parcelwise-service]
#
# Defaults: the release build (build/service/parcelwise-service); 10 s per
# path, 2 wrk threads, 8 connections. Override with PW_BENCH_DURATION,
# PW_BENCH_CONNECTIONS and PW_BENCH_LISTINGS. Raw wrk output goes to
# bench/results/ (not kept in git).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
binary=${1:-$root/build/service/parcelwise-service}
duration=${PW_BENCH_DURATION:-10s}
connections=${PW_BENCH_CONNECTIONS:-8}
listings=${PW_BENCH_LISTINGS:-100000}
command -v wrk >/dev/null || { echo "measure.sh: wrk is not installed (apt-get install wrk)" >&2; exit 1; }
pkg-config --exists cpp-httplib || { echo "measure.sh: cpp-httplib is not installed (apt-get install libcpp-httplib-dev)" >&2; exit 1; }
[[ -x $binary ]] || { echo "measure.sh: no service binary at $binary" >&2; exit 1; }

work=$(mktemp -d)
pid=""
ceiling_pid=""
cleanup() {
  for p in $pid $ceiling_pid; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

started=$(date +%s.%N)
"$binary" --port 0 --db "$work/listings.db" --seed demo --demo-listings "$listings" >"$work/out" 2>"$work/log" &
pid=$!
until grep -q '^listening on ' "$work/out"; do
  kill -0 "$pid" 2>/dev/null || { echo "measure.sh: the service did not start" >&2; cat "$work/log" >&2; exit 1; }
  sleep 0.2
done
seeded=$(date +%s.%N)
origin=$(sed -n 's/^listening on //p' "$work/out")

# shellcheck disable=SC2046
g++ -O2 -std=c++20 "$here/ceiling.cpp" $(pkg-config --cflags --libs cpp-httplib) -pthread -o "$work/ceiling"
"$work/ceiling" >"$work/ceiling-out" &
ceiling_pid=$!
until grep -q '^listening on ' "$work/ceiling-out"; do sleep 0.1; done
ceiling=$(sed -n 's/^listening on //p' "$work/ceiling-out")

mkdir -p "$root/bench/results"
raw="$root/bench/results/service-$(date -u +%Y%m%dT%H%M%SZ).txt"
{
  echo "# $(date -u +%FT%TZ) $(uname -srm), $(nproc) cores, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "# $listings listings, seeded in $(awk "BEGIN { printf \"%.1f\", $seeded - $started }") s;" \
       "store $(du -sh "$work" | cut -f1); wrk -t2 -c$connections -d$duration"
} | tee "$raw"

# One wrk run; prints "median_ms p99_ms rps errors" and keeps the raw output.
run_wrk() {
  local url=$1; shift
  local output
  output=$(wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/request.lua" "$@" "$url")
  printf '\n## %s %s\n%s\n' "$url" "$*" "$output" >>"$raw"
  local result
  result=$(grep '^pw-result' <<<"$output")
  field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$result"; }
  echo "$(field median_ms) $(field p99_ms) $(field rps) $(field errors)"
}
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

printf '\n| path | bytes | median ms | p99 ms | requests/s | errors | ceiling median / p99 ms | ceiling requests/s | rate / ceiling | median / ceiling | p99 / ceiling |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|\n'
for path in "/api/listings?limit=50" "/api/stats" "/api/stats/revenue?days=90" \
            "/api/listings?status=ACTIVE&limit=50" "/api/stats/marketplaces" "gzip /api/listings?limit=50"; do
  headers=()
  if [[ $path == gzip\ * ]]; then path=${path#gzip }; headers=(-H "Accept-Encoding: gzip"); fi
  # The ceiling sends as many bytes as the service does for this path.
  bytes=$(curl -fs -o /dev/null -w '%{size_download}' -H 'Content-Type: application/json' "${headers[@]}" "$origin$path")
  curl -fs -o /dev/null "$ceiling/?bytes=$bytes"
  read -r median p99 rps errors < <(run_wrk "$origin$path" "${headers[@]}")
  read -r c_median c_p99 c_rps _ < <(run_wrk "$ceiling/?bytes=$bytes")
  label=$path
  [[ ${#headers[@]} -gt 0 ]] && label="$path (gzip)"
  printf '| `%s` | %s | %s | %s | %s | %s | %s / %s | %s | %s | %s | %s |\n' "$label" "$bytes" "$median" "$p99" "$rps" \
         "$errors" "$c_median" "$c_p99" "$c_rps" "$(ratio "$rps" "$c_rps")" "$(ratio "$median" "$c_median")" \
         "$(ratio "$p99" "$c_p99")"
done

# The largest list a screen asks for, one request at a time: the median of
# seven, as the body arrives on loopback (transfer plus the service's work).
printf '\n| 10,000-listing list | bytes | median time ms |\n|---|---|---|\n'
for encoding in identity gzip; do
  times=()
  size=0
  for _ in 1 2 3 4 5 6 7; do
    read -r size seconds < <(curl -fs -o /dev/null -w '%{size_download} %{time_total}\n' \
      -H 'Content-Type: application/json' -H "Accept-Encoding: $encoding" "$origin/api/listings?limit=10000")
    times+=("$seconds")
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 4p)
  printf '| %s | %s | %s |\n' "$encoding" "$size" "$(awk "BEGIN { printf \"%.1f\", $median * 1000 }")" | tee -a "$raw"
done
echo
echo "raw output: $raw"
