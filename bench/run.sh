#!/bin/sh
# Times genlist against the floor of its I/O: builds genlist and the benchmark tools, makes data
# files of the given sizes (default 1000000 individuals), and runs `wc -l idata.kvr`, io_floor
# (the same reads plus writing a page as large as genlist's) and `genlist out.html` alternately,
# RUNS times each (default 7), printing medians, ratios, peak memory and the growth between
# sizes; then, per size, `genlist out.html` alternately with `genlist --linked linked.html`,
# with the linked page's time against the listing's and its peak memory against the file; then
# `genlist --linked` alternately with `genlist --site site`, the same figures for the site.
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
echo
echo "linked page beside the listing ($runs runs each, medians)"
printf '%-10s %9s %9s %8s %9s %9s\n' data "listing s" "linked s" "/listing" "peak MB" "peak/file"
previous=
for dir in $dirs; do
  file=$(stat -c %s "$dir/idata.kvr")
  # shellcheck disable=SC2086
  build/bench/bench_runner --alternate "$runs" "$dir" -- "$genlist" out.html \
    -- "$genlist" --linked linked.html |
    awk -v data="$(basename "$dir")" -v file="$file" -v previous="$previous" '
      $1 == "median" && $2 == 1 { listing = $3 }
      $1 == "median" && $2 == 2 { linked = $3; peak = $4 * 1024 / 1e6 }
      END {
        printf "%-10s %9.4f %9.4f %8.2f %9.1f %9.3f\n", data, listing, linked, linked / listing,
               peak, peak / (file / 1e6)
        if (previous != "") {
          split(previous, p, ":")
          printf "growth %s to %s: file x%.2f, linked x%.2f\n", p[1], data, file / p[2],
                 linked / p[3]
        }
      }' | tee "$dir/linked.txt"
  previous=$(basename "$dir"):$file:$(awk 'NR == 1 { print $3 }' "$dir/linked.txt")
done
echo
echo "site beside the linked page ($runs runs each, medians)"
printf '%-10s %9s %9s %8s %9s %9s\n' data "linked s" "site s" "/linked" "peak MB" "peak/file"
previous=
for dir in $dirs; do
  file=$(stat -c %s "$dir/idata.kvr")
  # shellcheck disable=SC2086
  build/bench/bench_runner --alternate "$runs" "$dir" -- "$genlist" --linked linked.html \
    -- "$genlist" --site site |
    awk -v data="$(basename "$dir")" -v file="$file" -v previous="$previous" '
      $1 == "median" && $2 == 1 { linked = $3 }
      $1 == "median" && $2 == 2 { site = $3; peak = $4 * 1024 / 1e6 }
      END {
        printf "%-10s %9.4f %9.4f %8.2f %9.1f %9.3f\n", data, linked, site, site / linked,
               peak, peak / (file / 1e6)
        if (previous != "") {
          split(previous, p, ":")
          printf "growth %s to %s: file x%.2f, site x%.2f\n", p[1], data, file / p[2],
                 site / p[3]
        }
      }' | tee "$dir/site.txt"
  previous=$(basename "$dir"):$file:$(awk 'NR == 1 { print $3 }' "$dir/site.txt")
done
echo "benchmark took $(($(date +%s) - start)) s"
