#!/bin/sh
# Serves the example page as an ordinary web server does, with `Content-Type: text/html` and no
# charset, and reads back what headless Chromium shows: the UTF-8 names must come out right. The
# same page without its charset line must come out garbled, or the check proves nothing.
# Usage: browser_charset_check.sh GENLIST EXAMPLES_DIR
set -eu
genlist=$1 examples=$2
chromium=$(dirname "$0")/headless_chromium.sh
"$chromium" --version >/dev/null || exit # 77 where no chromium is installed
command -v python3 >/dev/null || { echo "browser charset check: no python3"; exit 77; }

work=$(mktemp -d)
server=
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/site"
cp "$examples/idata.kvr" "$work/"
(cd "$work" && "$genlist" -q site/family.html)
sed 2d "$work/site/family.html" >"$work/site/undeclared.html"

# Port 0: the system picks a free port, which the server prints as it starts.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/site" >"$work/server.log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { echo "FAIL: the server did not start"; cat "$work/server.log"; exit 1; }

type=$(python3 -c "import urllib.request, sys
print(urllib.request.urlopen(sys.argv[1]).headers['Content-Type'])" \
  "http://127.0.0.1:$port/family.html")
[ "$type" = "text/html" ] || { echo "FAIL: the server sends '$type', not text/html alone"; exit 1; }

show() { "$chromium" --virtual-time-budget=5000 --dump-dom "$1" 2>/dev/null; }

fail=0
shown=$(show "http://127.0.0.1:$port/family.html")
echo "$shown" | grep -q 'Søren Peder Kjær' || { echo "FAIL: the page does not show Søren"; fail=1; }
echo "$shown" | grep -q 'Ã' && { echo "FAIL: the page shows text decoded as windows-1252"; fail=1; }
shown=$(show "http://127.0.0.1:$port/undeclared.html")
echo "$shown" | grep -q 'SÃ¸ren' ||
  { echo "FAIL: without the charset line the page was not garbled; the check shows nothing"; fail=1; }
[ $fail = 0 ] && echo "browser charset check passed"
exit $fail
