#!/bin/sh
# Times genlist-import on the hostile files of bench/gen_hostile at two sizes, n and 4n, and
# prints the medians (RUNS runs each, default 3), the growth from n to 4n (4 is linear, 16 a
# square) and peak memory. A command that takes longer than LIMIT seconds (default 120) is
# stopped and shown as such. Usage: [RUNS=n] [LIMIT=s] [GENLIST_IMPORT=path] bench/hostile_run.sh
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
limit=${LIMIT:-120}
cmake --preset default >/dev/null
cmake --build --preset default --target gen_hostile bench_runner >/dev/null
if [ -n "${GENLIST_IMPORT:-}" ]; then
  importer=$(realpath "$GENLIST_IMPORT")
else
  importer=$PWD/build/import/genlist-import
  cmake --build --preset default --target genlist-import >/dev/null
fi
dir=$PWD/build/bench-data/hostile
mkdir -p "$dir"
echo "genlist-import: $importer; $runs runs each, medians"
printf '%-8s %10s %10s %10s %10s %10s %8s %10s\n' kind n bytes "time n" "time 4n" "peak 4n" growth "bytes 4n"
# kind and n: sizes at which the quadratic work of the importer as it was took seconds.
for run in "marks 40000" "ansel 40000" "note 10000" "collide 50000" "conc 2500000" \
    "blanks 32000" "siblings 200000" "sawtooth 8000"; do
  set -- $run
  kind=$1
  n=$2
  line="$kind $n"
  for size in "$n" $((4 * n)); do
    file=$dir/$kind-$size.ged
    if [ ! -s "$file" ] || [ build/bench/gen_hostile -nt "$file" ]; then
      build/bench/gen_hostile "$kind" "$size" >"$file"
    fi
    bytes=$(stat -c %s "$file")
    if ! timeout "$limit" "$importer" -f -o "$dir/out.kvr" "$file" >/dev/null 2>&1; then
      line="$line $bytes over-${limit}s -"
      continue
    fi
    result=$(build/bench/bench_runner --alternate-warm "$runs" "$dir" \
      -- timeout "$limit" "$importer" -f -o out.kvr "$file")
    line="$line $bytes $(echo "$result" | awk '$1 == "median" { print $3, $4 }')"
  done
  echo "$line" | awk '
    function secs(t) { return t ~ /over/ ? t : sprintf("%.3fs", t) }
    {
      over = $4 ~ /over/ || $7 ~ /over/
      growth = over ? "-" : sprintf("%.1f", $7 / ($4 > 0 ? $4 : 1e-9))
      peak = $7 ~ /over/ ? "-" : sprintf("%.1fMB", $8 / 1000)
      printf "%-8s %10s %10s %10s %10s %10s %8s %10s\n", $1, $2, $3, secs($4), secs($7), peak, growth, $6
    }'
done
