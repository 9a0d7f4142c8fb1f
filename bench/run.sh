#!/bin/sh
# Builds genlist, makes data files of the given sizes (default 100000 and 1000000 individuals)
# and times genlist against `wc -l` on each, alternating, RUNS times (default 5).
# Usage: bench/run.sh [N...]
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
[ $# -gt 0 ] || set -- 100000 1000000
cmake --preset default >/dev/null
cmake --build --preset default --target genlist gen_kvr bench_runner >/dev/null
dirs=
for n in "$@"; do
  dir=build/bench-data/$n
  mkdir -p "$dir"
  [ -s "$dir/idata.kvr" ] || build/bench/gen_kvr "$n" 1 >"$dir/idata.kvr"
  dirs="$dirs $dir"
done
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
# shellcheck disable=SC2086
build/bench/bench_runner "$PWD/build/genlist" "$runs" $dirs
