#!/usr/bin/env bash
# Start-up time and memory of the shell against a bare WebKitGTK window with
# the same renderer setting, in one run on the same display:
#   - start-up to the first script: from exec until the first page's DOM is
#     ready, that is just after the page's entry script has run (each program
#     exits at that moment; they are run alternately so that they share the
#     machine's load alike);
#   - start-up to the Dashboard painted: from exec until the Dashboard's
#     figures, loaded from the listing service, are on screen (the shell
#     only; the bare window's yardstick is its first script);
#   - memory: total RSS (and PSS) of the program and every process it started
#     (web, network and sandbox helpers), 2 s after the page was ready.
# The service runs on a port of its own, in memory with the demo data, so the
# shell finds it answering and starts none.
# Usage: bench/shell/measure.sh [runs] [--compare=NAME=BINARY]...
#   (default 10 runs; needs Xvfb or a display). --compare adds another build
#   of the shell made the same way (say, of an earlier commit) as row NAME.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=10
compare=()
for argument in "$@"; do
  case "$argument" in
    --compare=*=*) argument=${argument#--compare=}; compare+=("${argument%%=*}=$(realpath "${argument#*=}")") ;;
    *) runs=$argument ;;
  esac
done
build=build-bench
results=bench/results
port=18797
mkdir -p "$build" "$results"

if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

# The shell as shipped, plus the test build's readiness probe; automation
# stays off because --automation is not given.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPW_AUTOMATION=ON -DPW_BUILD_TESTS=OFF \
  -DPW_DIST_DIR="$PWD/$build/dist" -DPW_SERVICE_ORIGIN="http://127.0.0.1:$port" >/dev/null
nice cmake --build "$build" --target parcelwise parcelwise-service -j2 -- --no-print-directory >/dev/null
g++ -std=c++20 -O2 bench/shell/bare_window.cpp -o "$build/bare_window" \
  $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

"$build/service/parcelwise-service" --port "$port" --db :memory: --seed demo >/dev/null 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  curl -sf "http://127.0.0.1:$port/pwise/stats" >/dev/null 2>&1 && break
  sleep 0.1
done

# What the shell carries: the front end's files as the packer stored them.
awk '$1 == "//" && $2 ~ /^\/[^_]/ { sub(":", "", $2); n++; raw += $3; stored += $7; if ($2 ~ /\.js$/) { js++ }
     if ($2 ~ /^\/assets\/index-.*\.js$/) entry = $7 }
     END { printf "stored front end: %d bytes (%d uncompressed) in %d files, %d scripts; entry script stored in %d\n",
           stored, raw, n, js, entry }' "$build/shell/generated/embedded_assets.cpp"

programs=("bare=$build/bare_window" "parcelwise=$build/shell/parcelwise")
painted=parcelwise
for row in "${compare[@]}"; do
  programs+=("$row")
  painted+=",${row%%=*}"
done
python3 bench/shell/measure.py "$runs" 3 "$results/shell.json" "--painted=$painted" "${programs[@]}"
