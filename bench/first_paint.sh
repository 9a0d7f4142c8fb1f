#!/bin/bash
# Times the linked page in headless Chromium: for data files of the given sizes (default 10000,
# 100000 and 1000000 individuals, made by gen_kvr), writes the linked page, serves it over HTTP
# and reports the page's size, the time to its first contentful paint and the time until it
# has loaded whole (in a frame 1000 CSS pixels wide; -0.001 when not within LOAD_WAIT seconds,
# default 600), RUNS times each (default 3), medians.
# Usage: [RUNS=n] bench/first_paint.sh [N...]
set -eu
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
[ $# -gt 0 ] || set -- 10000 100000 1000000
chromium=tests/programs/headless_chromium.sh
"$chromium" --version >/dev/null 2>&1 ||
  { echo "first_paint: chromium does not start (set CHROMIUM)" >&2; exit 1; }
cmake --preset default >/dev/null
cmake --build --preset default --target genlist gen_kvr >/dev/null
work=$(mktemp -d)
browser=
cleanup() {
  [ -z "$browser" ] || kill -- "-$browser" 2>/dev/null || true
  [ -z "${server:-}" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp tests/programs/linked_check.html "$work/check.html"
cp examples/female.gif examples/male.gif "$work/"
: >"$work/results"
python3 tests/programs/page_server.py "$work" "$work/results" "$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(cat "$work/port")

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "chromium: $("$chromium" --version 2>/dev/null)"
printf '%-10s %9s %14s %12s\n' people "page MB" "first paint s" "loaded s"
for n in "$@"; do
  dir=build/bench-data/$n
  mkdir -p "$dir"
  [ -s "$dir/idata.kvr" ] || build/bench/gen_kvr "$n" 1 >"$dir/idata.kvr"
  (cd "$dir" && ../../genlist --linked linked.html >/dev/null)
  ln -sf "$PWD/$dir/linked.html" "$work/$n.html"
  paints=() loads=()
  for r in $(seq "$runs"); do
    tag=p$n-$r
    setsid "$chromium" "$base/check.html?tag=$tag&width=1000&wait=600&page=$n.html" \
      >/dev/null 2>&1 &
    browser=$!
    for _ in $(seq $((${LOAD_WAIT:-600} * 10))); do
      grep -q "^$tag " "$work/results" && break
      sleep 0.1
    done
    kill -- "-$browser" 2>/dev/null || true
    wait "$browser" 2>/dev/null || true
    browser=
    line=$(grep "^$tag " "$work/results" || echo "$tag load_ms=-1")
    paint=$(grep "^$tag-paint " "$work/results" || echo "$tag-paint paint_ms=-1")
    paints+=("$(echo "$paint" | sed -n 's/.* paint_ms=\(-\?[0-9]*\).*/\1/p')")
    loads+=("$(echo "$line" | sed -n 's/.* load_ms=\(-\?[0-9]*\).*/\1/p')")
  done
  median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] / 1000 }'; }
  printf '%-10s %9.1f %14s %12s\n' "$n" "$(($(stat -L -c %s "$work/$n.html") / 100000))e-1" \
    "$(median "${paints[@]}")" "$(median "${loads[@]}")"
done
