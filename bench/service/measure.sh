#!/usr/bin/env bash
# Measures the listing service on loopback with wrk against a store of
# 100,000 demo listings (seeded into a temporary file store first).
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
[[ -x $binary ]] || { echo "measure.sh: no service binary at $binary" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [[ -n $pid ]]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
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

mkdir -p "$root/bench/results"
raw="$root/bench/results/service-$(date -u +%Y%m%dT%H%M%SZ).txt"
{
  echo "# $(date -u +%FT%TZ) $(uname -srm), $(nproc) cores, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "# $listings listings, seeded in $(awk "BEGIN { printf \"%.1f\", $seeded - $started }") s;" \
       "store $(du -sh "$work" | cut -f1); wrk -t2 -c$connections -d$duration"
} | tee "$raw"

printf '\n| path | median ms | p90 ms | p99 ms | requests/s | errors |\n|---|---|---|---|---|---|\n'
for path in "/api/stats" "/api/stats/revenue?days=90" "/api/listings?status=ACTIVE&limit=50" \
            "/api/stats/marketplaces" "/api/listings?limit=50"; do
  curl -fs -o /dev/null -H 'Content-Type: application/json' "$origin$path"  # warm the caches
  output=$(wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/request.lua" "$origin$path")
  printf '\n## %s\n%s\n' "$path" "$output" >>"$raw"
  result=$(grep '^pw-result' <<<"$output")
  field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<<"$result"; }
  printf '| `%s` | %s | %s | %s | %s | %s |\n' "$path" "$(field median_ms)" "$(field p90_ms)" \
         "$(field p99_ms)" "$(field rps)" "$(field errors)"
done
echo
echo "raw output: $raw"
