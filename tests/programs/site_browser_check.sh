#!/bin/bash
# The sites genlist --site writes, crawled in headless Chromium over HTTP as an ordinary web server
# serves them, at a phone's width of 390 CSS pixels: the example's site, the site of a GEDCOM file
# imported with the real importer and, when there is one, the gramps sample's (as
# linked_browser_check.sh finds it). Every page is reached, every person has exactly one entry,
# every link lands on a page of the site and on an element of it, every page leads back to the
# index, nothing scrolls sideways, no script and nothing from elsewhere, the text in UTF-8 (the
# example's accented names shown right). Copies of the example's site with a fault put in must be
# reported, or the check shows nothing: one person's entry removed; one link's target id renamed;
# one page removed, one without its way to the index and with a second entry of a person, one
# without its charset line, a picture missing, and an index with a script, a picture from
# elsewhere, a link out of the site and a line too wide for a phone.
# With SHOTS, screenshots of the index and of a surname page at desktop and phone widths go there.
# Exit 77 (skipped) when no Chromium is installed.
# Usage: site_browser_check.sh GENLIST GENLIST_IMPORT GEN_GED SOURCE_DIR WORK_DIR [SHOTS]
set -eu
genlist=$1 importer=$2 gen_ged=$3 source=$4 work=$5 shots=${6:-}
chromium=$(dirname "$0")/headless_chromium.sh
"$chromium" --version >/dev/null || exit # 77 where no chromium is installed

rm -rf "$work"
mkdir -p "$work/example" "$work/imported"
cp "$source/examples/idata.kvr" "$source/examples/female.gif" "$source/examples/male.gif" \
  "$work/example/"
(cd "$work/example" && "$genlist" --site site >/dev/null)
"$gen_ged" 400 7 >"$work/imported/family.ged"
(cd "$work/imported" && "$importer" family.ged >/dev/null && "$genlist" --site site >/dev/null)
sites="example imported"
# shellcheck source=SCRIPTDIR/browser_reports.sh
. "$(dirname "$0")/browser_reports.sh"
find_gramps_sample
if [ -n "$sample" ]; then
  mkdir "$work/gramps"
  cp "$sample" "$work/gramps/sample.ged"
  (cd "$work/gramps" && "$importer" sample.ged 2>/dev/null && "$genlist" -q --site site)
  sites="$sites gramps"
else
  echo "note: no gramps sample (GENLIST_SAMPLE_GEDCOM_DIR or the gramps package); its site is not checked"
fi
# The records' identifiers, not those of the person blocks after the end-of-data line.
for dir in $sites; do
  sed '/^EOF$/q' "$work/$dir/idata.kvr" | sed -n 's/^ID: //p' >"$work/$dir/ids.txt"
done
cp "$source/tests/programs/site_check.html" "$work/check.html"

# The faulty copies of the example's site. Each change must take, or its control would pass for
# nothing. The first person's page is the one the accents are looked for on.
first_id=$(head -n 1 "$work/example/ids.txt")
first_page=$(grep -l "<p id=\"$first_id\"" "$work/example/site/"*.html | head -n 1)
first_page=${first_page##*/}
[ -n "$first_page" ] || { echo "FAIL: no page of the example's site holds $first_id"; exit 1; }
for copy in missing renamed faults; do
  mkdir "$work/$copy"
  cp -r "$work/example/site" "$work/$copy/site"
  cp "$work/example/ids.txt" "$work/$copy/ids.txt"
done
# Rewrites FILE by a Python expression over its text `t`, which must change it.
change() {  # FILE EXPRESSION
  python3 - "$1" "$2" <<'EOF'
import re, sys
path, expression = sys.argv[1:3]
t = open(path, encoding="utf-8").read()
new = eval(expression, {"re": re, "t": t})
if new == t:
    sys.exit("the change to " + path + " did not take")
open(path, "w", encoding="utf-8").write(new)
EOF
}
change "$work/missing/site/$first_page" \
  "re.sub(r'<p id=\"$first_id\"[ >].*?</p>\n?', '', t, count=1, flags=re.S)"
change "$work/renamed/site/$first_page" \
  "re.sub(r'(<a href=\"[^\"#]*#)([^\"]*)\"', r'\1\2-renamed\"', t, count=1)"
gone='' astray=''
for f in "$work/faults/site/"*.html; do
  f=${f##*/}
  case $f in index.html | "$first_page") continue ;; esac
  if [ -z "$gone" ]; then gone=$f; elif [ -z "$astray" ]; then astray=$f; fi
done
[ -n "$astray" ] || { echo "FAIL: the example's site has too few pages for its faulty copy"; exit 1; }
rm "$work/faults/site/$gone"
change "$work/faults/site/$astray" "re.sub(r'<a href=\"index\.html[^\"]*\"[^>]*>(.*?)</a>', r'\1', t)"
change "$work/faults/site/$first_page" "re.sub(r'<meta charset=[^>]*>\n?', '', t)"
entry=$(python3 -c 'import re, sys
print(re.search(r"<p id=\"%s\"[ >].*?</p>" % sys.argv[2], open(sys.argv[1], encoding="utf-8").read(), re.S).group(0))' \
  "$work/example/site/$first_page" "$first_id")
ENTRY=$entry change "$work/faults/site/$astray" "t.replace('</main>', __import__('os').environ['ENTRY'] + '</main>', 1)"
rm "$work/faults/site/male.gif"
change "$work/faults/site/index.html" "t.replace('</body>', '<script>;</script>\n\
<img src=\"http://127.0.0.2:9/x.gif\" alt=\"\">\n<a href=\"http://127.0.0.2:9/\">out</a>\n\
<div style=\"width:2000px\">wide</div>\n</body>', 1)"

results=$work/results
: >"$results"
python3 "$source/tests/programs/page_server.py" "$work" "$results" "$work/port" &
server=$!
browser=
cleanup() {
  [ -z "$browser" ] || kill -- "-$browser" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
base=http://127.0.0.1:$(cat "$work/port")

# Crawls DIR's site in a browser of its own process group and waits for the report.
check() {  # DIR [QUERY]
  local tag=$1
  setsid "$chromium" "$base/check.html?tag=$tag&site=$1/site/index.html&expect=$1/ids.txt${2:-}" \
    >/dev/null 2>&1 &
  browser=$!
  for _ in $(seq 600); do grep -q "^$tag " "$results" && break; sleep 0.1; done
  kill -- "-$browser" 2>/dev/null || true
  wait "$browser" 2>/dev/null || true
  browser=
  grep "^$tag " "$results" || { echo "FAIL: $tag: no report from the browser"; fail=1; }
}
# The value of KEY in TAG's report.
value() { grep "^$1 " "$results" | tr ' ' '\n' | sed -n "s/^$2=//p"; }

fail=0
found() {  # TAG KEY...: each must have been met at least once
  local tag=$1 n
  shift
  for key in "$@"; do
    n=$(value "$tag" "$key")
    [ "${n:-0}" -gt 0 ] || { echo "FAIL: $tag: the checker did not report $key"; fail=1; }
  done
}

for dir in $sites; do
  people=$(wc -l <"$work/$dir/ids.txt")
  files=$(find "$work/$dir/site" -maxdepth 1 -name '*.html' | wc -l)
  # The accented text the site must show right, URL-encoded.
  case $dir in
    example) check "$dir" '&find=S%C3%B8ren' ;;
    gramps) check "$dir" '&find=R%C3%B8nne%2C%20Bornholm' ;;
    *) check "$dir" ;;
  esac
  expect "$dir" "pages=$files" "entries=$people" "distinct=$people" missing=0 unexpected=0 \
    duplicates=0 broken_pages=0 broken_fragments=0 outside=0 no_index_link=0 sideways=0 \
    scripts=0 foreign=0 broken_resources=0 charset_bad=0 failed_loads=0
done
found example found
[ -z "$sample" ] || found gramps found

check missing
expect missing missing=1 "first_missing=$first_id" unexpected=0
check renamed
expect renamed broken_fragments=1 missing=0 broken_pages=0
check faults
found faults broken_pages outside no_index_link sideways scripts foreign charset_bad duplicates \
  broken_resources
expect faults "first_no_index_link=$astray"

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  for page in index.html "$first_page"; do
    for size in 1280,900 390,844; do
      shot=$shots/site-${page%.html}-${size%,*}.png
      rm -f "$shot"
      "$chromium" --hide-scrollbars --window-size="$size" --screenshot="$shot" \
        "$base/example/site/$page" >/dev/null 2>&1 || true
      [ -s "$shot" ] || { echo "FAIL: no screenshot $shot"; fail=1; }
    done
  done
fi
[ $fail = 0 ] && echo "site browser check passed"
exit $fail
