#!/usr/bin/env bash
# Start-up time and memory of the shell against a bare WebKitGTK window, in
# one run on the same display:
#   - start-up: from exec until the first page's DOM is ready, that is just
#     after the page's first script has run (each program exits at that
#     moment; the two are run alternately so that they share the machine's
#     load alike);
#   - memory: total RSS (and PSS) of the program and every process it started
#     (web, network and sandbox helpers), 2 s after the page was ready.
# Besides the bare window with its one-line page, the bare window also loads
# the same front end from disk, to tell the shell's own cost from the front
# end's.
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

# bare-same-front-end loads this build's front end from disk in the bare
# window: the difference to parcelwise is what the shell itself costs.
python3 bench/shell/measure.py "$runs" 3 "$results/shell.json" \
  "bare=$bare" "parcelwise=$shell" "bare-same-front-end=$bare --page-dir=$PWD/$build/dist"
