#!/bin/bash
# Times pages of a site genlist --site wrote, in headless Chromium over HTTP: the index, one page
# of an initial letter (when the index links to any) and the largest surname page, each loaded
# RUNS times (default 5) in a frame 390 CSS pixels wide (WIDTH), until its load event; medians.
# The page comes over the network each time; the style sheet and pictures from the cache after
# the first load, as a reader browsing the site has them. LETTER= or SURNAME= name other pages.
# Usage: [RUNS=n] [WIDTH=px] [LETTER=file.html] [SURNAME=file.html] bench/site_load.sh SITE_DIR
set -eu
if [ $# != 1 ] || [ ! -s "$1/index.html" ]; then
  echo "usage: site_load.sh SITE_DIR (with its index.html)" >&2
  exit 2
fi
site=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
chromium=tests/programs/headless_chromium.sh
"$chromium" --version >/dev/null 2>&1 ||
  { echo "site_load: chromium does not start (set CHROMIUM)" >&2; exit 1; }

# The letter pages are those the index links to by one character; the largest page that is
# neither the index nor a letter's (letter-*.html, its later parts too) is the largest surname page.
read -r letter surname < <(python3 - "$site" <<'EOF'
import html.parser, os, sys
site = sys.argv[1]

class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.href, self.text, self.letters = None, "", []
    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.href, self.text = dict(attrs).get("href"), ""
    def handle_data(self, data):
        self.text += data
    def handle_endtag(self, tag):
        if tag == "a" and self.href and "#" not in self.href and len(self.text.strip()) == 1:
            self.letters.append(self.href)
        if tag == "a":
            self.href = None

links = Links()
links.feed(open(os.path.join(site, "index.html"), encoding="utf-8", errors="replace").read())
pages = [f for f in os.listdir(site) if f.endswith(".html") and f != "index.html"]
others = [f for f in pages if f not in links.letters and not f.startswith("letter-")] or ["-"]
largest = max(others, key=lambda f: os.path.getsize(os.path.join(site, f)) if f != "-" else -1)
print(links.letters[0] if links.letters else "-", largest)
EOF
)
letter=${LETTER:-$letter} surname=${SURNAME:-$surname}

. bench/site_server.sh
serve_site "$site"

timed=index.html
for page in "$letter" "$surname"; do [ "$page" = - ] || timed=$timed,$page; done
setsid "$chromium" \
  "$base/check.html?tag=load&crawl=0&site=site/index.html&width=${WIDTH:-390}&runs=$runs&time=$timed" \
  >/dev/null 2>&1 &
browser=$!
for _ in $(seq 6000); do grep -q '^load ' "$work/results" && break; sleep 0.1; done
line=$(grep '^load ' "$work/results") || { echo "site_load: no report from the browser" >&2; exit 1; }

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "chromium: $("$chromium" --version 2>/dev/null)"
echo "site: $site ($(find "$site" -maxdepth 1 -name '*.html' | wc -l) pages), $runs loads each at ${WIDTH:-390} px"
printf '%-8s %-32s %10s %10s  %s\n' page file bytes "median ms" "all ms"
for kind in index:index.html letter:$letter surname:$surname; do
  name=${kind#*:}
  [ "$name" = - ] && { printf '%-8s %-32s\n' "${kind%%:*}" "(none)"; continue; }
  median=$(echo "$line" | tr ' ' '\n' | sed -n "s/^time_$name=//p")
  all=$(echo "$line" | tr ' ' '\n' | sed -n "s/^times_$name=//p")
  printf '%-8s %-32s %10s %10s  %s\n' "${kind%%:*}" "$name" "$(stat -c %s "$site/$name")" \
    "$median" "${all:-$median}"
done
