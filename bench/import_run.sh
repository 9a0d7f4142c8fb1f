#!/bin/sh
# Times genlist-import against the floor of its I/O on a generated GEDCOM file of a million
# individuals (IMPORT_N), alternating import_floor (the same reads plus writing as many bytes),
# `genlist-import -f -o out.kvr family.ged` (the default number of threads) and the same with
# `--threads 1`, RUNS times each (default 5); with SCALING=1, also with every number of threads
# from 1 to 16 against the floor (SCALING_RUNS times each, default 3); then,
# on 100,000 individuals (PERL_N), against reading the same file with the GEDCOM module for
# Perl (bench/perl_gedcom.pl, package libgedcom-perl), PERL_RUNS times each (default RUNS;
# 0 skips it). Prints medians, the ratios against their targets and peak memory; then times the
# hostile files of bench/hostile_run.sh (HOSTILE=0 skips them).
# Usage: [RUNS=n] [PERL_RUNS=n] [IMPORT_N=n] [PERL_N=n] [HOSTILE=0] [SCALING=1] [SCALING_RUNS=n]
#        [GENLIST_IMPORT=path] bench/import_run.sh
set -eu
cd "$(dirname "$0")/.."
start=$(date +%s)
runs=${RUNS:-5}
perl_runs=${PERL_RUNS:-$runs}
import_n=${IMPORT_N:-1000000}
perl_n=${PERL_N:-100000}
cmake --preset default >/dev/null
cmake --build --preset default --target gen_ged import_floor bench_runner >/dev/null
if [ -n "${GENLIST_IMPORT:-}" ]; then
  importer=$(realpath "$GENLIST_IMPORT")
else
  importer=$PWD/build/import/genlist-import
  if ! cmake --build --preset default --target genlist-import >/dev/null; then
    echo "import_run.sh: cannot build genlist-import; name a built one with GENLIST_IMPORT=" >&2
    exit 1
  fi
fi
runner=build/bench/bench_runner

# Makes build/bench-data/ged-N/family.ged unless it is there and newer than the generator.
data() {
  dir=build/bench-data/ged-$1
  mkdir -p "$dir"
  if [ ! -s "$dir/family.ged" ] || [ build/bench/gen_ged -nt "$dir/family.ged" ]; then
    build/bench/gen_ged "$1" 1 >"$dir/family.ged"
  fi
}

# Prints the median seconds ($2 = 2) or peak kB ($2 = 3) of command $1 of a runner's output.
field() { awk -v c="$1" -v f="$2" '$1 == "median" && $2 == c { print $(f + 1) }'; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
echo "genlist-import: $importer"

data "$import_n"
dir=$PWD/build/bench-data/ged-$import_n
ged_bytes=$(stat -c %s "$dir/family.ged")
# The floor writes as much as the importer does, so the importer runs once first to tell (which
# also warms the page cache for the timed runs).
(cd "$dir" && "$importer" -f -o out.kvr family.ged >/dev/null)
out_bytes=$(stat -c %s "$dir/out.kvr")
# The records up to the end-of-data line; the section of families and people follows it.
out_lines=$(sed '/^EOF$/q' "$dir/out.kvr" | wc -l)
if [ "$out_lines" -ne $((22 * import_n + 1)) ]; then
  echo "warning: out.kvr has $out_lines lines, not the $((22 * import_n + 1)) of $import_n records"
fi
result=$("$runner" --alternate-warm "$runs" "$dir" \
  -- "$PWD/build/bench/import_floor" "$out_bytes" out.kvr family.ged \
  -- "$importer" -f -o out.kvr family.ged \
  -- "$importer" --threads 1 -f -o out.kvr family.ged)
floor_s=$(echo "$result" | field 1 2)
import_s=$(echo "$result" | field 2 2)
peak_kb=$(echo "$result" | field 2 3)
one_s=$(echo "$result" | field 3 2)
one_kb=$(echo "$result" | field 3 3)
echo "$import_n individuals, $runs timed runs of each, medians:"
awk -v g="$ged_bytes" -v o="$out_bytes" -v f="$floor_s" -v i="$import_s" -v p="$peak_kb" \
    -v s="$one_s" -v q="$one_kb" 'BEGIN {
  printf "  GEDCOM file %.1f MB (%.1f bytes per individual), out.kvr %.1f MB\n", g / 1e6, g / '"$import_n"', o / 1e6
  printf "  import_floor %.4f s, genlist-import %.4f s: %.2f times the floor (target at most 1.6)\n", f, i, i / f
  printf "  genlist-import --threads 1 %.4f s: %.2f times the floor (target at most 4.5)\n", s, s / f
  printf "  genlist-import peak memory %.1f MB: %.3f times the file (target at most 1.5); on one thread %.1f MB: %.3f times\n", p * 1024 / 1e6, p * 1024 / g, q * 1024 / 1e6, q * 1024 / g
}'

if [ "${SCALING:-0}" = 1 ]; then
  # Every number of threads against the floor, alternating, so that a change in the machine's
  # load falls on all of them alike.
  set -- -- "$PWD/build/bench/import_floor" "$out_bytes" out.kvr family.ged
  for t in $(seq 1 16); do set -- "$@" -- "$importer" --threads "$t" -f -o out.kvr family.ged; done
  result=$("$runner" --alternate-warm "${SCALING_RUNS:-3}" "$dir" "$@")
  floor_s=$(echo "$result" | field 1 2)
  echo "threads: median seconds, times the floor (floor $floor_s s)"
  for t in $(seq 1 16); do
    awk -v t="$t" -v s="$(echo "$result" | field $((t + 1)) 2)" -v f="$floor_s" 'BEGIN {
      printf "  %2d: %.4f s, %.2f\n", t, s, s / f }'
  done
fi

if [ "$perl_runs" -gt 0 ]; then
  if ! perl -MGedcom -e 1 2>/dev/null; then
    echo "GEDCOM module for Perl not installed (apt-get install -y libgedcom-perl): comparison skipped"
  else
    data "$perl_n"
    dir=$PWD/build/bench-data/ged-$perl_n
    script=$PWD/bench/perl_gedcom.pl
    # One untimed run of each, which checks the Perl reader and warms the cache: a Perl run
    # takes minutes, so the runner adds no round of its own.
    (cd "$dir" && "$importer" -f -o out.kvr family.ged >/dev/null)
    read_back=$(cd "$dir" && perl "$script" family.ged)
    echo "perl_gedcom.pl on $perl_n individuals: $read_back"
    case $read_back in
      "individuals: $perl_n;"*) ;;
      *) echo "import_run.sh: the Perl reader did not read $perl_n individuals" >&2; exit 1 ;;
    esac
    result=$("$runner" --alternate-warm "$perl_runs" "$dir" \
      -- "$importer" -f -o out.kvr family.ged -- perl "$script" family.ged)
    import_s=$(echo "$result" | field 1 2)
    perl_s=$(echo "$result" | field 2 2)
    perl_kb=$(echo "$result" | field 2 3)
    awk -v i="$import_s" -v p="$perl_s" -v k="$perl_kb" 'BEGIN {
      printf "  genlist-import %.4f s, perl_gedcom.pl %.2f s (peak %.0f MB): %.0f times faster (target at least 200)\n", i, p, k * 1024 / 1e6, p / i
    }'
  fi
fi
if [ "${HOSTILE:-1}" != 0 ]; then
  GENLIST_IMPORT=$importer RUNS=$runs bench/hostile_run.sh
fi
echo "benchmark took $(($(date +%s) - start)) s"
