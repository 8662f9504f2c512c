#!/usr/bin/env bash
# Measures photo uploads on loopback: for a 12 and a 48 megapixel JPEG, the
# time from the request to its answer (the three sizes stored) and the
# service's peak memory (VmHWM of a service started for that upload alone);
# then 24 photos sent at once, and the time to the last answer.
#
#   bench/photos/measure.sh [path/to/parcelwise-service]
#
# Each upload is a different image (so none is answered from the store as a
# photo it holds already). The store is a temporary SQLite file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
binary=${1:-$root/build/service/parcelwise-service}
runs=${PW_BENCH_RUNS:-5}
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
[[ -x $binary ]] || { echo "measure.sh: no service binary at $binary" >&2; exit 1; }
g++ -std=c++20 -O2 "$here/make_photo.cpp" -o "$work/make_photo" $(pkg-config --cflags --libs vips-cpp)

start_service() {
  rm -f "$work"/store.db*
  "$binary" --port 0 --db "$work/store.db" >"$work/out" 2>"$work/log" &
  pid=$!
  until grep -q "listening on" "$work/out" 2>/dev/null; do sleep 0.05; done
  origin=$(grep -o 'http://[0-9.:]*' "$work/out" | head -1)
}
upload() {  # file -> seconds to the answer
  curl -s -o /dev/null -w '%{time_total} %{http_code}\n' -H 'Content-Type: image/jpeg' \
    -H "Origin: $origin" --data-binary "@$1" "$origin/api/photos"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

echo "# $(date -u +%FT%TZ) $(uname -srm), $(nproc) cores; $runs uploads of each size"
for size in "12 4000 3000" "48 8000 6000"; do
  read -r mp width height <<<"$size"
  for i in $(seq 1 "$runs"); do
    "$work/make_photo" "$width" "$height" "$i" "$work/p$mp-$i.jpg"
    "$work/make_photo" 1000 750 "$((900 + i))" "$work/w$mp-$i.jpg"
  done
  # A service of its own for each upload: its peak is that upload's (one
  # service taking several keeps the memory of each request thread's own
  # allocator arena, and its peak grows with the number of threads used).
  hwm=0
  : >"$work/times-$mp"
  for i in $(seq 1 "$runs"); do
    start_service
    upload "$work/w$mp-$i.jpg" >/dev/null  # a small photo first: the first upload also starts libvips
    upload "$work/p$mp-$i.jpg" >>"$work/times-$mp"
    hwm=$(awk -v was="$hwm" '/VmHWM/ { print ($2 > was ? $2 : was) }' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
  grep -qv ' 201$' "$work/times-$mp" && { echo "an upload was refused:"; cat "$work/times-$mp"; exit 1; }
  bytes=$(stat -c %s "$work/p$mp-1.jpg")
  printf '%s MP JPEG (%s bytes): median %s s, slowest %s s to the answer; largest peak memory of one upload %s MB\n' \
    "$mp" "$bytes" "$(cut -d' ' -f1 "$work/times-$mp" | median)" "$(cut -d' ' -f1 "$work/times-$mp" | sort -n | tail -1)" \
    "$((hwm / 1024))"
done

# 24 twelve-megapixel photos at once, as a seller adding a whole item does.
for i in $(seq 1 24); do "$work/make_photo" 4000 3000 "$((100 + i))" "$work/q$i.jpg"; done
start_service
started=$(date +%s.%N)
for i in $(seq 1 24); do upload "$work/q$i.jpg" >"$work/at-once-$i" & done
wait $(jobs -p | grep -v "^$pid$") 2>/dev/null || true
for i in $(seq 1 24); do while [[ ! -s $work/at-once-$i ]]; do sleep 0.05; done; done
ended=$(date +%s.%N)
refused=$(cat "$work"/at-once-* | grep -vc ' 201$' || true)
hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
printf '24 x 12 MP at once: %.2f s to the last answer, %s refused; service peak memory %s MB\n' \
  "$(awk -v s="$started" -v e="$ended" 'BEGIN { print e - s }')" "$refused" "$((hwm / 1024))"
