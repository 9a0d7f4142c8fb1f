#!/bin/sh
# Each library includes only the headers of what it may link: the shared units neither
# program's, the importer none of genlist's, genlist none of the importer's.
# Usage: layout_check.sh SRC_DIR
set -eu
src=$1
status=0
check() {  # FOLDER FORBIDDEN...
  folder=$1
  shift
  for other in "$@"; do
    if grep -n "#include \"$other/" "$src/$folder"/*.h "$src/$folder"/*.cc; then
      echo "layout check: $folder/ includes $other/ headers (above)"
      status=1
    fi
  done
}
check common genlist import
check import genlist
check genlist import
[ $status = 0 ] && echo "layout check passed"
exit $status
