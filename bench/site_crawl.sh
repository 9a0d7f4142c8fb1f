#!/bin/bash
# Crawls a whole site genlist --site wrote, in headless Chromium over HTTP, with the checker the
# tests use (tests/programs/site_check.html): every page reached from index.html, every link
# naming a page of the site and an element on it, every person of the data file once, no page
# scrolling sideways at 390 CSS pixels. For sites too large for the tests (a million people);
# prints the checker's report and exits 1 when it found a fault.
# Usage: bench/site_crawl.sh SITE_DIR DATA_FILE
set -eu
if [ $# != 2 ] || [ ! -s "$1/index.html" ] || [ ! -s "$2" ]; then
  echo "usage: site_crawl.sh SITE_DIR DATA_FILE (the site's index.html and its idata.kvr)" >&2
  exit 2
fi
site=$(cd "$1" && pwd)
data=$2
cd "$(dirname "$0")/.."
chromium=tests/programs/headless_chromium.sh
"$chromium" --version >/dev/null 2>&1 ||
  { echo "site_crawl: chromium does not start (set CHROMIUM)" >&2; exit 1; }
. bench/site_server.sh
serve_site "$site"
# The records' identifiers, not those of the person blocks after the end-of-data line.
sed '/^EOF$/q' "$data" | sed -n 's/^ID: //p' >"$work/ids.txt"
started=$(date +%s)
setsid "$chromium" "$base/check.html?tag=crawl&site=site/index.html&expect=ids.txt&page_wait=120" \
  >/dev/null 2>&1 &
browser=$!
until grep -q '^crawl ' "$work/results"; do
  sleep 1
  [ $(($(date +%s) - started)) -lt 3600 ] || { echo "site_crawl: no report in an hour" >&2; exit 1; }
done
line=$(grep '^crawl ' "$work/results")
echo "$line"
people=$(wc -l <"$work/ids.txt")
pages=$(find "$site" -maxdepth 1 -name '*.html' | wc -l)
fail=0
for want in "pages=$pages" "entries=$people" "distinct=$people" missing=0 unexpected=0 \
  duplicates=0 broken_pages=0 broken_fragments=0 outside=0 no_index_link=0 sideways=0 scripts=0 \
  foreign=0 broken_resources=0 charset_bad=0 failed_loads=0; do
  case " $line " in
    *" $want "*) ;;
    *) echo "FAIL: expected $want"; fail=1 ;;
  esac
done
[ "$fail" = 0 ] && echo "site_crawl: $pages pages, $people people, no fault"
exit "$fail"
