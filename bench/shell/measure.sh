#!/usr/bin/env bash
# Start-up time and memory of the shell against a bare WebKitGTK window, in
# one run on the same display:
#   - start-up: from exec until the first page's DOM is ready, that is just
#     after the page's first script has run (hyperfine, each program exits at
#     that moment);
#   - memory: total RSS (and PSS) of the program and every process it started
#     (web, network and sandbox helpers), 2 s after the page was ready.
# Usage: bench/shell/measure.sh [runs]   (default 10; needs Xvfb or a display)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-10}
build=build-bench
results=bench/results
mkdir -p "$build" "$results"

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

# The shell as shipped, plus the test build's readiness probe; automation
# stays off because --automation is not given.
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPW_AUTOMATION=ON -DPW_BUILD_TESTS=OFF \
    -DPW_DIST_DIR="$PWD/$build/dist" >/dev/null
fi
nice cmake --build "$build" --target parcelwise -j2 -- --no-print-directory >/dev/null
g++ -std=c++20 -O2 bench/shell/bare_window.cpp -o "$build/bare_window" \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

shell="$build/shell/parcelwise"
bare="$build/bare_window"

hyperfine --warmup 2 --runs "$runs" --style basic --export-json "$results/startup.json" \
  -n bare "$bare --ready-probe=exit" -n parcelwise "$shell --ready-probe=exit"

# Sum of VmRSS / Pss (kB) over a process and all its descendants.
tree_memory() {
  local root=$1 field=$2 pids=() queue=("$1") total=0
  while ((${#queue[@]})); do
    local pid=${queue[0]}
    queue=("${queue[@]:1}")
    pids+=("$pid")
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do queue+=("$child"); done
  done
  for pid in "${pids[@]}"; do
    local kb
    if [[ $field == Pss ]]; then
      kb=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || true)
    else
      kb=$(awk '/^VmRSS:/ {print $2}' /proc/"$pid"/status 2>/dev/null || true)
    fi
    total=$((total + ${kb:-0}))
  done
  echo "$total"
}

measure_memory() {
  local program=$1 out rss pss
  out=$(mktemp)
  "$program" --ready-probe=print >"$out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 200); do grep -q "page ready" "$out" && break; sleep 0.05; done
  sleep 2
  rss=$(tree_memory "$pid" VmRSS)
  pss=$(tree_memory "$pid" Pss)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$out"
  echo "$rss $pss"
}

declare -A rss_sum pss_sum
for name in bare parcelwise; do rss_sum[$name]=0; pss_sum[$name]=0; done
memory_runs=3
for _ in $(seq "$memory_runs"); do
  for name in bare parcelwise; do
    program=$bare; [[ $name == parcelwise ]] && program=$shell
    read -r rss pss < <(measure_memory "$program")
    rss_sum[$name]=$((rss_sum[$name] + rss))
    pss_sum[$name]=$((pss_sum[$name] + pss))
  done
done

python3 - "$results/startup.json" "${rss_sum[bare]}" "${rss_sum[parcelwise]}" \
  "${pss_sum[bare]}" "${pss_sum[parcelwise]}" "$memory_runs" <<'PY'
import json, sys
startup = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
bare_rss, shell_rss, bare_pss, shell_pss, runs = (int(v) for v in sys.argv[2:7])
b, s = startup["bare"], startup["parcelwise"]
print()
print(f"start-up to the page's first script (median of {len(b['times'])} runs)")
print(f"  bare       {b['median']*1000:7.0f} ms")
print(f"  parcelwise {s['median']*1000:7.0f} ms   ratio {s['median']/b['median']:.2f}x")
print(f"memory once loaded, all processes (mean of {runs} runs)")
print(f"  bare       RSS {bare_rss/runs/1024:6.0f} MiB   PSS {bare_pss/runs/1024:6.0f} MiB")
print(f"  parcelwise RSS {shell_rss/runs/1024:6.0f} MiB   PSS {shell_pss/runs/1024:6.0f} MiB"
      f"   ratio RSS {shell_rss/bare_rss:.2f}x, PSS {shell_pss/bare_pss:.2f}x")
PY
