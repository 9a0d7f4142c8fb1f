#!/bin/bash
# The linked page in real browsers, served over HTTP as an ordinary web server serves it
# (text/html, no charset): the example's page and the page of a GEDCOM file imported with the
# real importer, in headless Chromium at a phone's width of 390 CSS pixels (every in-page link
# names an element, the index reaches every surname, the letters lead into the index, no
# sideways scrolling, every picture loads), and the example's page in headless Firefox (the
# accents come out right). With SHOTS, screenshots at desktop and phone widths go there.
# Then, loaded whole in Chromium, the linked page of the gramps sample (ASCII names, Scandinavian
# places: GENLIST_SAMPLE_GEDCOM_DIR's gramps-sample.ged, or the one the gramps package installs)
# and an ASCII page titled "The Kjær family": their places and title must come out right, and
# the same pages without their charset line garbled, or the check shows nothing.
# Exit 77 (skipped) when no Chromium is installed.
# Usage: linked_browser_check.sh GENLIST GENLIST_IMPORT GEN_GED SOURCE_DIR WORK_DIR [SHOTS]
set -eu
genlist=$1 importer=$2 gen_ged=$3 source=$4 work=$5 shots=${6:-}
chromium=$(dirname "$0")/headless_chromium.sh
"$chromium" --version >/dev/null || exit # 77 where no chromium is installed
firefox=${FIREFOX:-$(command -v firefox-esr || command -v firefox || true)}

rm -rf "$work"
mkdir -p "$work/example" "$work/imported"
cp "$source/examples/idata.kvr" "$source/examples/female.gif" "$source/examples/male.gif" \
  "$work/example/"
(cd "$work/example" && "$genlist" --linked family.html >/dev/null)
"$gen_ged" 400 7 >"$work/imported/family.ged"
# The importer puts the pictures beside the data file it writes.
(cd "$work/imported" && "$importer" family.ged >/dev/null && "$genlist" --linked family.html >/dev/null)
cp "$source/tests/programs/linked_check.html" "$work/check.html"

# The pages read whole: the gramps sample's, when there is one, and the ASCII page's.
# shellcheck source=SCRIPTDIR/browser_reports.sh
. "$(dirname "$0")/browser_reports.sh"
find_gramps_sample
if [ -n "$sample" ]; then
  mkdir "$work/gramps"
  cp "$sample" "$work/gramps/sample.ged"
  (cd "$work/gramps" && "$importer" sample.ged 2>/dev/null && "$genlist" -q --linked family.html)
  grep -v '^<meta charset=' "$work/gramps/family.html" >"$work/gramps/undeclared.html"
else
  echo "note: no gramps sample (GENLIST_SAMPLE_GEDCOM_DIR or the gramps package); its page is not checked"
fi
mkdir "$work/ascii"
{
  printf 'REC\nID: I1\nFN: Per\nMN: \nSN: Hansen\nSX: M\nBD: 1 JAN 1900\nBP: Ribe\n'
  printf 'BN: \nDD: \nDP: \nDN: \nUP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: \nEND\nEOF\n'
} >"$work/ascii/idata.kvr"
(cd "$work/ascii" && "$genlist" -q --linked --title 'The Kjær family' family.html)
grep -v '^<meta charset=' "$work/ascii/family.html" >"$work/ascii/undeclared.html"

results=$work/results
: >"$results"
python3 "$source/tests/programs/page_server.py" "$work" "$results" "$work/port" &
server=$!
browser=
profile=$(mktemp -d)
cleanup() {
  [ -z "$browser" ] || kill -- "-$browser" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -rf "$profile"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(cat "$work/port")

# Opens the checker on a page in a browser of its own process group and waits for its report.
check() {  # TAG BROWSER-COMMAND...
  local tag=$1
  shift
  setsid "$@" >/dev/null 2>&1 &
  browser=$!
  for _ in $(seq 600); do grep -q "^$tag " "$results" && break; sleep 0.1; done
  kill -- "-$browser" 2>/dev/null || true
  wait "$browser" 2>/dev/null || true
  browser=
  grep "^$tag " "$results" || { echo "FAIL: $tag: no report from the browser"; return 1; }
}

fail=0
# The page fits the phone's width: nothing scrolls sideways.
fits() {
  local line scroll client
  line=$(grep "^$1 " "$results" || true)
  scroll=$(echo "$line" | sed -n 's/.* scroll_width=\([0-9]*\).*/\1/p')
  client=$(echo "$line" | sed -n 's/.* client_width=\([0-9]*\).*/\1/p')
  [ -n "$scroll" ] && [ -n "$client" ] && [ "$scroll" -le "$client" ] ||
    { echo "FAIL: $1: scrolls sideways at 390 px ($scroll > $client)"; fail=1; }
}

# The records' identifiers, not those of the person blocks after the end-of-data line.
people=$(sed '/^EOF$/q' "$work/example/idata.kvr" | grep -c '^ID: ')
imported=$(sed '/^EOF$/q' "$work/imported/idata.kvr" | grep -c '^ID: ')
for page in example imported; do
  check "chromium-$page" "$chromium" \
    "$base/check.html?tag=chromium-$page&page=$page/family.html" || fail=1
  expect "chromium-$page" broken=0 unindexed=0 misdirected=0 letters_off_index=0 \
    broken_images=0 charset=UTF-8
  fits "chromium-$page"
done
expect chromium-example "entries=$people" soren=1 surnames=7
expect chromium-imported "entries=$imported"

# A page loaded whole, as a reader opens it, its text as Chromium shows it.
shown() { "$chromium" --virtual-time-budget=5000 --dump-dom "$base/$1" 2>/dev/null; }
# PAGE must show TEXT, and its copy without the charset line must not (it shows it garbled).
reads_right() {  # DIR TEXT
  local text
  text=$(shown "$1/family.html")
  echo "$text" | grep -q "$2" || { echo "FAIL: $1: the page does not show '$2'"; fail=1; }
  echo "$text" | grep -q 'Ã' && { echo "FAIL: $1: the page shows text read as windows-1252"; fail=1; }
  shown "$1/undeclared.html" | grep -q "$2" &&
    { echo "FAIL: $1: without its charset line the page still showed '$2'; the check shows nothing"; fail=1; }
  return 0
}
[ -z "$sample" ] || reads_right gramps 'Rønne, Bornholm'
reads_right ascii 'The Kjær family'

if [ -n "$firefox" ]; then
  check firefox-example "$firefox" --headless --no-remote --profile "$profile" \
    "$base/check.html?tag=firefox-example&page=example/family.html" || fail=1
  expect firefox-example soren=1 charset=UTF-8 broken=0 unindexed=0 broken_images=0
  fits firefox-example
else
  echo "FAIL: no firefox found (set FIREFOX)"
  fail=1
fi

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  for shot in desktop:1000,1300 phone:390,844; do
    name=${shot%%:*} size=${shot#*:}
    "$chromium" --hide-scrollbars --window-size="$size" \
      --screenshot="$shots/linked-$name.png" "$base/example/family.html" >/dev/null 2>&1
    [ -s "$shots/linked-$name.png" ] || { echo "FAIL: no $name screenshot"; fail=1; }
  done
fi
[ $fail = 0 ] && echo "linked browser check passed"
exit $fail
