#!/usr/bin/env bash
# Fuzzes every target (or those named) for longer, one after the other, and
# keeps the inputs that reached new code: they are merged (minimised) back
# into fuzz/corpus/<target>/ for committing. Crashes stay in
# build-asan/fuzz-findings/<target>/; each needs a fix and a regression case.
# Usage: fuzz/run-long.sh [--seconds N] [target...]   (default 600 s each)
# Build first: cmake -S . -B build-asan -DCMAKE_CXX_COMPILER=clang++ \
#   -DPW_FUZZ=ON -DPW_SANITIZE=ON && cmake --build build-asan
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=600
if [[ ${1:-} == --seconds ]]; then seconds=$2; shift 2; fi
build=$PWD/build-asan
work=$build/fuzz-long
source fuzz/targets.sh
(($#)) && fuzz_targets=("$@")
mkdir -p "$work"
rm -rf "$work/findings"
failed=0
for name in "${fuzz_targets[@]}"; do
  scratch="$work/corpus/$name"
  rm -rf "$scratch"; mkdir -p "$scratch"
  cp "$fuzz_root/corpus/$name/"* "$scratch/"
  run_target "$name" "$scratch" || failed=1
  before=$(ls "$fuzz_root/corpus/$name" | wc -l)
  "$build/fuzz/fuzz_$name" -merge=1 $(fuzz_dictionary "$name") "$fuzz_root/corpus/$name" "$scratch" \
    >"$work/$name.merge.log" 2>&1 || echo "fuzz: merging $name failed (see $work/$name.merge.log)" >&2
  echo "                corpus kept: $before -> $(ls "$fuzz_root/corpus/$name" | wc -l) inputs"
done
((failed)) && echo "fuzz: findings in $work/findings" >&2
mkdir -p "$build/fuzz-findings" && cp -r "$work/findings/." "$build/fuzz-findings/" 2>/dev/null
exit $failed
