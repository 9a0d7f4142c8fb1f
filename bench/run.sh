#!/bin/sh
# Times genlist against the floor of its I/O: builds genlist and the benchmark tools, makes data
# files of the given sizes (default 1000000 individuals), and runs `wc -l idata.kvr`, io_floor
# (the same reads plus writing a page as large as genlist's) and `genlist out.html` alternately,
# RUNS times each (default 7), printing medians, ratios, peak memory and the growth between
# sizes.
# Usage: [RUNS=n] [GENLIST=path] bench/run.sh [N...]
set -eu
cd "$(dirname "$0")/.."
start=$(date +%s)
runs=${RUNS:-7}
[ $# -gt 0 ] || set -- 1000000
cmake --preset default >/dev/null
if [ -n "${GENLIST:-}" ]; then
  genlist=$(realpath "$GENLIST")
  cmake --build --preset default --target gen_kvr io_floor bench_runner >/dev/null
else
  genlist=$PWD/build/genlist
  cmake --build --preset default --target genlist gen_kvr io_floor bench_runner >/dev/null
fi
dirs=
for n in "$@"; do
  dir=build/bench-data/$n
  mkdir -p "$dir"
  [ -s "$dir/idata.kvr" ] || build/bench/gen_kvr "$n" 1 >"$dir/idata.kvr"
  dirs="$dirs $dir"
done
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "genlist: $genlist; $runs timed runs of each command per size, medians"
# shellcheck disable=SC2086
build/bench/bench_runner "$genlist" "$PWD/build/bench/io_floor" "$runs" $dirs
echo "benchmark took $(($(date +%s) - start)) s"
