#!/bin/sh
# Runs headless Chromium with the given arguments in a profile of its own, made for this run and
# removed after it, so that no run sees another's cache, settings or lock. It stays the browser's
# parent rather than becoming it, to remove the profile; a signal to its process group (timeout,
# kill -- -PGID) reaches the browser too. Exit 77 (a skipped test) where no chromium is installed:
# `headless_chromium.sh --version` tells a caller so before it starts its work.
# Usage: [CHROMIUM=path] headless_chromium.sh CHROMIUM-ARGUMENTS...
set -u
browser=${CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}
if [ -z "$browser" ]; then
  echo "headless chromium: no chromium found (set CHROMIUM)" >&2
  exit 77
fi
profile=$(mktemp -d) || exit 1
trap 'rm -rf "$profile"' EXIT
# The shell runs no exit trap when a signal ends it; these make it end through exit.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
set -- --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" "$@"
# Chromium refuses to start as root without this; ordinary users keep the sandbox.
if [ "$(id -u)" = 0 ]; then set -- --no-sandbox "$@"; fi
"$browser" "$@"
