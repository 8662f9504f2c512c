# Shared by run-short.sh and run-long.sh: runs every fuzz target of a build
# tree for a bounded time and prints its figures. Sourced, not run.
# Needs: build (the tree, e.g. build-asan), seconds, work (a scratch folder).

fuzz_root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fuzz_targets=(percent_decode asset_serving content_type service_bodies service_api)

fuzz_dictionary() {
  case $1 in
    service_*) echo "-dict=$fuzz_root/service.dict" ;;
  esac
}

# run_target NAME CORPUS_DIR: fuzzes NAME on CORPUS_DIR (which it grows) for
# $seconds; crashes go to $work/findings/NAME/. Prints one line of figures
# and returns non-zero on a finding.
run_target() {
  local name=$1 corpus=$2 binary="$build/fuzz/fuzz_$1" log="$work/$1.log"
  local findings="$work/findings/$name/"
  mkdir -p "$findings"
  if [[ ! -x "$binary" ]]; then
    echo "fuzz: $binary is missing (build the tree with -DPW_FUZZ=ON)" >&2
    return 1
  fi
  local status=0
  # -timeout: one input that takes this long counts as a finding (a hang).
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1} \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings" $(fuzz_dictionary "$name") "$corpus" >"$log" 2>&1 || status=$?
  local runs cov ft corp rate
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  read -r cov ft corp < <(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 |
    sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+).*/\1 \2 \3/')
  printf '%-15s %6ss %10s runs %7s/s  coverage %5s edges %6s features  corpus %5s  %s\n' \
    "$name" "$seconds" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
    "$( ((status == 0)) && echo ok || echo "FINDING (log: $log)")"
  if ((status != 0)); then
    grep -E 'property failed|ERROR: |SUMMARY|^    #[0-9] ' "$log" | head -20 >&2
    ls "$findings" >&2
  fi
  return $status
}
