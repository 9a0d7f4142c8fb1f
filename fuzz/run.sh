#!/bin/sh
# Builds the fuzz targets (every one with a corpus, or those named) and fuzzes each for SECONDS
# (default 60), starting from a copy of its corpus in a temporary directory, so nothing is ever
# written into the source tree. Any finding fails the run; the temporary directory is then kept
# and named, with the finding in it.
# Usage: fuzz/run.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- $(ls fuzz/corpus)
# Only the fuzz targets and what they link are built, not the rest of the tree.
log=$(mktemp "${TMPDIR:-/tmp}/genlist-fuzz-build.XXXXXX")
if ! { cmake --preset fuzz && cmake --build --preset fuzz --target "$@"; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "fuzz/run.sh: the fuzz build failed (whole log: $log)"
  exit 1
fi
rm -f "$log"
work=$(mktemp -d "${TMPDIR:-/tmp}/genlist-fuzz.XXXXXX")
status=0
for target in "$@"; do
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  echo "fuzzing $target for $seconds s"
  build-fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/$target/findings/" -print_final_stats=1 \
    "$work/$target/corpus" >"$work/$target/log" 2>&1 || status=1
  tail -n 12 "$work/$target/log"
  if [ -n "$(ls "$work/$target/findings")" ]; then
    echo "$target: findings in $work/$target/findings:"
    ls -l "$work/$target/findings"
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  rm -rf "$work"
else
  echo "fuzzing failed; logs and findings kept in $work"
fi
exit "$status"
