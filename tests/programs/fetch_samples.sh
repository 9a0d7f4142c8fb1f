#!/bin/sh
# Fetches the sample GEDCOM files Debian packages ship into DIR, for the sample test
# (GENLIST_SAMPLE_GEDCOM_DIR=DIR). Needs apt-get's package lists (apt-get update) and network.
# Fails (after fetching what it can) when a package cannot be downloaded or holds no sample.
# Usage: tests/programs/fetch_samples.sh DIR
set -eu
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dest=$1
mkdir -p "$dest"
work=$(mktemp -d "${TMPDIR:-/tmp}/genlist-samples.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
packages="gramps libgedcom-perl lifelines-reports"
status=0
for pkg in $packages; do
  if ! apt-get download "$pkg" >/dev/null 2>&1; then
    echo "$0: cannot download $pkg" >&2
    status=1
  fi
done
for deb in ./*.deb; do
  [ -e "$deb" ] || continue
  pkg=$(basename "$deb" | sed 's/_.*//')
  mkdir -p "x/$pkg"
  dpkg-deb -x "$deb" "x/$pkg"
  # Samples are sometimes compressed; each lands as PACKAGE-NAME.ged.
  find "x/$pkg" -type f \( -name '*.ged' -o -name '*.ged.gz' \) | while read -r f; do
    name=$pkg-$(basename "$f" .gz)
    case $f in
      *.gz) gzip -dc "$f" >"$dest/$name" ;;
      *) cp "$f" "$dest/$name" ;;
    esac
  done
done
for pkg in $packages; do
  if ! ls "$dest/$pkg"-*.ged >/dev/null 2>&1; then
    echo "$0: no GEDCOM file from $pkg" >&2
    status=1
  fi
done
ls "$dest"/*.ged 2>/dev/null | wc -l | xargs echo "$0: GEDCOM files in $dest:"
exit "$status"
