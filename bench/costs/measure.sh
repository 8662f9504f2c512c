#!/usr/bin/env bash
# GET /stats/profit on 100,000 listings in SQLite, on loopback with wrk (one
# connection, so that each figure is one request's time): every grouping over
# a year, answered from the book the store keeps while nothing changes; and the
# first answer after a change, which works the book out again from every
# listing and pallet (curl's time, a few times over).
#
#   bench/costs/measure.sh [path/to/parcelwise-service]
#
# Defaults: the release build (build/service/parcelwise-service); 10 s per
# grouping. PW_BENCH_LISTINGS and PW_BENCH_DURATION override.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
binary=${1:-$root/build/service/parcelwise-service}
listings=${PW_BENCH_LISTINGS:-100000}
duration=${PW_BENCH_DURATION:-10s}
command -v wrk >/dev/null || { echo "measure.sh: wrk is not installed (apt-get install wrk)" >&2; exit 1; }
[[ -x $binary ]] || { echo "measure.sh: no service binary at $binary" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  [[ -n $pid ]] && { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

"$binary" --port 0 --db "$work/listings.db" --seed demo --demo-listings "$listings" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 600); do grep -q "listening on" "$work/out" 2>/dev/null && break; sleep 0.2; done
origin=$(sed -n 's/^listening on //p' "$work/out")
[[ -n $origin ]] || { echo "measure.sh: the service did not start" >&2; cat "$work/err" >&2; exit 1; }

# Record a cost for every pallet the demo listings name, so the shares are worked out.
codes=$(curl -s "$origin/api/pallets" | python3 -c 'import json,sys; print(" ".join(p["code"] for p in json.load(sys.stdin)["pallets"]))')
n=0
for code in $codes; do
  n=$((n + 1))
  split=$([[ $((n % 2)) == 0 ]] && echo EQUAL || echo BY_PRICE)
  curl -s -o /dev/null -X POST "$origin/api/pallets" -H 'Content-Type: application/json' \
    -d "{\"code\": \"$code\", \"totalCost\": $((200 + n * 37)), \"split\": \"$split\"}"
done
echo "listings: $listings, pallets recorded: $n, load: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"

# A pallet's change answers the pallet's figures, so it is the first reader
# of the book after the change: its time is the write plus the book worked
# out again from every listing and pallet.
echo "a pallet's cost changed, answered with its figures (the book worked out again), 5 times:"
for i in 1 2 3 4 5; do
  curl -s -o /dev/null -w "  %{time_total} s\n" -X PATCH "$origin/api/pallets/$(echo "$codes" | cut -d' ' -f1)" \
    -H 'Content-Type: application/json' -d "{\"totalCost\": $((300 + i))}"
done

for query in "by=pallet" "by=marketplace" "by=month" "by=item&limit=5" "by=item"; do
  echo "$query, days=365, kept book:"
  wrk -t1 -c1 -d"$duration" --latency "$origin/api/stats/profit?$query&days=365" |
    grep -E "Latency|50%|99%|Requests/sec" | sed 's/^/  /'
done
