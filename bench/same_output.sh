#!/bin/sh
# Shows that two builds of the programs give the same outputs: runs OLD_DIR's and NEW_DIR's
# genlist and import/genlist-import (build trees) on the same inputs, each run in the same empty
# directory with the same environment, and compares byte for byte what a user gets: standard
# output, standard error, exit status, and every file the run leaves (the page, the data file,
# the pictures, anything left behind).
#
# genlist, as is and with --linked (LC_ALL=C; on the generated files also under nb_NO.UTF-8
# when that locale is there): gen_kvr files of several sizes and seeds, examples/idata.kvr, the
# fuzz corpus and MUTANTS (default 300) damaged copies of these made by bench/mutate.
# genlist-import, as is, with --private (and a fixed --today) and on one thread: gen_ged files
# of several seeds, the GEDCOM files in SAMPLES_DIR (tests/programs/fetch_samples.sh DIR fetches
# them), gen_hostile's files, the fuzz corpus and MUTANTS damaged copies. A build whose --help
# names --threads runs on one thread with `--threads 1`; ONE_THREAD_OLD and ONE_THREAD_NEW give
# the words for a build that has another way (NAME=VALUE words go to the environment). A build
# with no way runs with its default threads there, which must give the same bytes anyway.
#
# Prints one line per case that differs, with what differs and a command that reproduces the
# old run (NEW_DIR's program in its place for the new one), then `N cases, M differ`; exits 1
# when any differ, and then keeps its scratch directory, which holds both runs of each such
# case. Runs JOBS cases at a time (default 4), each run stopped after LIMIT seconds (default
# 120); ONLY=genlist or ONLY=import runs one program's cases; TOOLS=DIR takes gen_kvr, gen_ged,
# gen_hostile and mutate from DIR instead of building them in build/bench; KEEP=1 keeps the
# scratch directory, every run in it.
# Usage: [JOBS=n] [MUTANTS=n] [ONLY=genlist|import] bench/same_output.sh OLD_DIR NEW_DIR [SAMPLES_DIR]
set -eu

# One case, run by the script itself from xargs: both programs in turn, then the comparison.
if [ "${1:-}" = --case ]; then
  work=$2
  n=$3
  IFS='|' read -r prog envs old_args new_args input label <<EOF
$(sed -n "${n}p" "$work/cases")
EOF
  dir=$work/c/$n
  mkdir -p "$dir"
  if [ "$prog" = genlist ]; then name=idata.kvr; else name=in.ged; fi
  set -f
  for side in old new; do
    if [ "$side" = old ]; then args=$old_args; else args=$new_args; fi
    # NAME=VALUE words among the arguments go to the environment.
    extra=
    words=
    for w in $args; do
      case $w in
        *=*) extra="$extra $w" ;;
        *) words="$words $w" ;;
      esac
    done
    [ "$side" = old ] && old_extra=$extra && old_words=$words
    run=$work/run/$n
    mkdir -p "$run"
    cp "$work/in/$input" "$run/$name"
    # shellcheck disable=SC2086
    (cd "$run" && env -i PATH="$work/bin-$side:/usr/bin:/bin" $envs $extra \
      timeout "${LIMIT:-120}" "$prog" $words >"$dir/$side.out" 2>"$dir/$side.err"
      echo $? >"$dir/$side.status") || true
    mv "$run" "$dir/$side"
    (cd "$dir/$side" && find . -printf '%P %y %m\n' | sort) >"$dir/$side.files"
  done
  what=
  for part in out:stdout err:stderr status:status files:files; do
    cmp -s "$dir/old.${part%%:*}" "$dir/new.${part%%:*}" || what="$what,${part#*:}"
  done
  for f in $(cd "$dir/old" && find . -type f | sort); do
    [ -f "$dir/new/$f" ] || continue
    cmp -s "$dir/old/$f" "$dir/new/$f" || what="$what,${f#./}"
  done
  if [ -n "$what" ]; then
    # The old run again in an empty directory, as it was run here.
    path=$(cat "$work/dir-old")
    [ "$prog" = genlist ] || path=$path/import
    printf '%s\n' "differ (${what#,}) in case $n: $label; $prog $new_args; reproduce:\
 cd \"\$(mktemp -d)\" && cp $work/in/$input $name &&\
 env -i PATH=$path:/usr/bin:/bin${envs:+ $envs}$old_extra $prog$old_words" >"$dir.diff"
  elif [ -z "${KEEP:-}" ]; then
    rm -rf "$dir"
  fi
  exit 0
fi

usage() { echo "usage: [JOBS=n] [MUTANTS=n] [ONLY=genlist|import] $0 OLD_DIR NEW_DIR [SAMPLES_DIR]" >&2; exit 2; }
if [ $# -lt 2 ] || [ $# -gt 3 ]; then usage; fi
only=${ONLY:-}
case $only in "" | genlist | import) ;; *) usage ;; esac
script=$(realpath "$0")
old=$(realpath "$1")
new=$(realpath "$2")
samples=
if [ $# -eq 3 ]; then
  samples=$(realpath "$3")
  [ -d "$samples" ] || { echo "$0: $3 is not a directory" >&2; exit 2; }
fi
for tree in "$old" "$new"; do
  for program in genlist import/genlist-import; do
    [ "$only" = import ] && [ "$program" = genlist ] && continue
    [ "$only" = genlist ] && [ "$program" != genlist ] && continue
    [ -x "$tree/$program" ] || { echo "$0: no $program in $tree" >&2; exit 2; }
  done
done
cd "$(dirname "$0")/.."
start=$(date +%s)
if [ -n "${TOOLS:-}" ]; then
  tools=$(realpath "$TOOLS")
else
  cmake --preset default >/dev/null
  cmake --build --preset default --target gen_kvr gen_ged gen_hostile mutate >/dev/null
  tools=$PWD/build/bench
fi
mutants=${MUTANTS:-300}
work=$(mktemp -d "${TMPDIR:-/tmp}/same_output.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/c" "$work/run" "$work/bin-old" "$work/bin-new"
# The programs are run by their bare names, so that a message that names the program as it was
# called reads the same from both builds.
for side in old new; do
  if [ "$side" = old ]; then tree=$old; else tree=$new; fi
  echo "$tree" >"$work/dir-$side"
  ln -s "$tree/genlist" "$work/bin-$side/genlist"
  ln -s "$tree/import/genlist-import" "$work/bin-$side/genlist-import"
done
: >"$work/cases"
inputs=0

# Adds file $2 (moved into the scratch directory) as input i<number>, labelled $1.
add_input() {
  inputs=$((inputs + 1))
  mv "$2" "$work/in/i$inputs"
  printf 'i%s %s\n' "$inputs" "$1" >>"$work/labels"
}
# Adds a case: program $1, environment $2, old and new arguments $3 and $4, input $5, label $6.
add_case() { printf '%s|%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "$5" "$6" >>"$work/cases"; }
label_of() { sed -n "s/^$1 //p" "$work/labels"; }
# Adds MUTANTS damaged copies of the inputs named in $1 and prints their names. Seed i damages
# input (i / 10) of the list (modulo its length), so each input gets ten seeds in a row, which
# start with every kind of change in turn.
add_mutants() {
  # shellcheck disable=SC2086
  set -- $1
  count=$#
  list=$*
  i=1
  while [ "$i" -le "$mutants" ]; do
    # shellcheck disable=SC2086
    set -- $list
    k=$(((i / 10) % count))
    shift "$k"
    "$tools/mutate" "$work/in/$1" "$i" >"$work/m" 2>/dev/null
    add_input "mutate ($(label_of "$1")) $i" "$work/m"
    echo "i$inputs"
    i=$((i + 1))
  done
}

if [ "$only" != import ]; then
  kvr=
  for size_seed in "1 1" "2 2" "100 3" "4097 4" "100000 5" "1000000 6"; do
    # shellcheck disable=SC2086
    "$tools/gen_kvr" $size_seed >"$work/g"
    add_input "gen_kvr $size_seed" "$work/g"
    kvr="$kvr i$inputs"
  done
  generated=$kvr
  cp examples/idata.kvr "$work/g"
  add_input examples/idata.kvr "$work/g"
  kvr="$kvr i$inputs"
  bases=i$inputs
  for size_seed in "30 11" "600 12" "5000 13"; do
    # shellcheck disable=SC2086
    "$tools/gen_kvr" $size_seed >"$work/g"
    add_input "gen_kvr $size_seed" "$work/g"
    bases="$bases i$inputs"
  done
  for f in fuzz/corpus/run_fuzz/*; do
    cp "$f" "$work/g"
    add_input "$f" "$work/g"
    kvr="$kvr i$inputs"
    bases="$bases i$inputs"
  done
  kvr="$kvr $(add_mutants "$bases")"
  inputs=$(wc -l <"$work/labels")
  for i in $kvr; do
    add_case genlist LC_ALL=C out.html out.html "$i" "$(label_of "$i")"
    add_case genlist LC_ALL=C "--linked out.html" "--linked out.html" "$i" "$(label_of "$i")"
  done
  if locale -a 2>/dev/null | grep -qix 'nb_NO.utf-\{0,1\}8'; then
    for i in $generated; do
      add_case genlist LC_ALL=nb_NO.UTF-8 "--linked out.html" "--linked out.html" "$i" "$(label_of "$i")"
    done
  fi
fi

if [ "$only" != genlist ]; then
  # The words that make each build run on one thread, or none.
  one_thread() {
    if [ -n "$2" ]; then
      echo "$2"
    elif "$1" --help 2>&1 | grep -q -- --threads; then
      echo "--threads 1"
    fi
  }
  one_old=$(one_thread "$old/import/genlist-import" "${ONE_THREAD_OLD:-}")
  one_new=$(one_thread "$new/import/genlist-import" "${ONE_THREAD_NEW:-}")
  ged=
  for size_seed in "1 1" "3 2" "100 3" "8193 4" "100000 5" "1000000 6"; do
    # shellcheck disable=SC2086
    "$tools/gen_ged" $size_seed >"$work/g"
    add_input "gen_ged $size_seed" "$work/g"
    ged="$ged i$inputs"
  done
  for kind_n in "marks 4000" "ansel 4000" "note 1000" "collide 5000" "conc 250000" \
    "blanks 4000" "siblings 20000" "sawtooth 1000"; do
    # shellcheck disable=SC2086
    "$tools/gen_hostile" $kind_n >"$work/g"
    add_input "gen_hostile $kind_n" "$work/g"
    ged="$ged i$inputs"
  done
  bases=
  for size_seed in "30 11" "600 12" "5000 13"; do
    # shellcheck disable=SC2086
    "$tools/gen_ged" $size_seed >"$work/g"
    add_input "gen_ged $size_seed" "$work/g"
    bases="$bases i$inputs"
  done
  for f in fuzz/corpus/import_fuzz/* ${samples:+"$samples"/*}; do
    [ -f "$f" ] || continue
    cp "$f" "$work/g"
    add_input "$f" "$work/g"
    ged="$ged i$inputs"
    bases="$bases i$inputs"
  done
  ged="$ged $(add_mutants "$bases")"
  inputs=$(wc -l <"$work/labels")
  private="--private --today 2026-06-30"
  for i in $ged; do
    label=$(label_of "$i")
    add_case genlist-import "" "-o out.kvr in.ged" "-o out.kvr in.ged" "$i" "$label"
    add_case genlist-import "" "$private -o out.kvr in.ged" "$private -o out.kvr in.ged" "$i" "$label"
    if [ -n "$one_old$one_new" ]; then
      add_case genlist-import "" "$one_old -o out.kvr in.ged" "$one_new -o out.kvr in.ged" "$i" "$label, one thread"
    fi
  done
  if [ -z "$one_old$one_new" ]; then
    echo "neither genlist-import has a way to run on one thread: those cases left out"
  fi
fi

cases=$(wc -l <"$work/cases")
echo "comparing $old (old) with $new (new): $cases cases, ${JOBS:-4} at a time"
if ! seq "$cases" | xargs -P "${JOBS:-4}" -n 1 sh "$script" --case "$work"; then
  trap - EXIT
  echo "$0: some cases could not be run; see $work" >&2
  exit 2
fi
differ=0
for f in $(cd "$work/c" && find . -name '*.diff' | sed 's|^\./||' | sort -n); do
  cat "$work/c/$f"
  differ=$((differ + 1))
done
echo "$cases cases, $differ differ ($(($(date +%s) - start)) s)"
if [ -n "${KEEP:-}" ]; then
  trap - EXIT
  echo "inputs and runs kept in $work"
fi
if [ "$differ" -gt 0 ]; then
  trap - EXIT
  echo "both runs of each case that differs are kept in $work/c/N/{old,new}*"
  exit 1
fi
