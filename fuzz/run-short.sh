#!/usr/bin/env bash
# Runs every fuzz target for a few seconds on a copy of its seed corpus, as
# ./test does; the repository is never written. Any finding fails the run.
# Usage: fuzz/run-short.sh BUILD_DIR [SECONDS_PER_TARGET]   (default 5)
set -uo pipefail
build=$(realpath "$1"); seconds=${2:-5}
work=$(mktemp -d /tmp/pw-fuzz-short.XXXXXX)
source "$(dirname "$0")/targets.sh"
failed=0
for name in "${fuzz_targets[@]}"; do
  mkdir -p "$work/corpus/$name"
  cp "$fuzz_root/corpus/$name/"* "$work/corpus/$name/"
  run_target "$name" "$work/corpus/$name" || failed=1
done
if ((failed)); then
  echo "fuzz: findings kept in $work/findings" >&2
else
  rm -rf "$work"
fi
exit $failed
