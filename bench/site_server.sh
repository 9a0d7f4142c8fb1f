# shellcheck shell=bash
# Sourced by the benchmarks that open a written site in headless Chromium (site_load.sh,
# site_crawl.sh), from the project's root: serve_site SITE_DIR serves the site as site/ beside
# the tests' checker page (tests/programs/site_check.html) over HTTP as an ordinary web server
# does, from a scratch directory `work` where the checker's reports go to $work/results, and
# sets `base` to its address. The server, a browser whose process group is in `browser`, and the
# scratch directory go when the script exits.
serve_site() {  # SITE_DIR (absolute)
  work=$(mktemp -d)
  browser='' server=''
  trap serve_site_cleanup EXIT
  cp tests/programs/site_check.html "$work/check.html"
  ln -s "$1" "$work/site"
  : >"$work/results"
  python3 tests/programs/page_server.py "$work" "$work/results" "$work/port" &
  server=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
  # shellcheck disable=SC2034 # for the script that sources this one
  base=http://127.0.0.1:$(cat "$work/port")
}

serve_site_cleanup() {
  [ -z "$browser" ] || kill -- "-$browser" 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
