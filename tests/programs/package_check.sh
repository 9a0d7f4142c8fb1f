#!/bin/sh
# Builds the Debian package from a build tree and checks it as a user gets it: its control
# fields, that it holds every installed file as in the sources, and that the program unpacked
# from it is stripped and writes the same page as the built one. Works in a temporary directory
# only; skipped (exit 77) where cpack, dpkg-deb or readelf is missing.
# IMPORTER is yes when the build has genlist-import (it needs utf8proc), no when it has not.
# Usage: package_check.sh CPACK BUILD_DIR SOURCE_DIR GENLIST VERSION IMPORTER
set -eu
cpack=$1 build=$2 source=$3 genlist=$4 version=$5 with_importer=$6
# The programs run in directories of their own.
case "$genlist" in /*) ;; *) genlist=$PWD/$genlist ;; esac

for tool in "$cpack" dpkg-deb dpkg readelf; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "package check: $tool not found (cpack comes with cmake, dpkg-deb with dpkg," \
      "readelf with binutils)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1
then
  cat "$work/cpack.log"
  echo "FAIL: cpack could not build the package"
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/genlist_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  cat "$work/cpack.log"
  echo "FAIL: no $(basename "$deb") among: $(ls "$work/out")"
  exit 1
fi

# Control fields. The dependencies come from dpkg-shlibdeps (package dpkg-dev); without it
# CPack quietly leaves them out, and the package would install where the program cannot run.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = genlist ] || bad "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || bad "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture is '$(field Architecture)'"
[ "$(field Maintainer)" = "the genlist authors" ] || bad "Maintainer is '$(field Maintainer)'"
[ "$(field Section)" = utils ] || bad "Section is '$(field Section)'"
field Description | grep -q 'idata.kvr' || bad "the description does not say what the program reads"
depends=$(field Depends) || depends=
dependencies="libc6 libstdc++6"
[ "$with_importer" = yes ] && dependencies="$dependencies utf8proc"
for dependency in $dependencies; do
  case "$depends" in
    *"$dependency"*) ;;
    *) bad "Depends is '$depends', without $dependency: is dpkg-shlibdeps (package dpkg-dev)" \
      "installed?" ;;
  esac
done

# Every file the package must hold, beside the source file it must equal (the program aside; a
# name behind @ is made in the build tree).
files='bin/genlist -
share/man/man1/genlist.1 @man/genlist.1
share/man/man5/idata.kvr.5 @man/idata.kvr.5
share/genlist/female.gif examples/female.gif
share/genlist/male.gif examples/male.gif
share/doc/genlist/copyright LICENSE
share/doc/genlist/examples/idata.kvr examples/idata.kvr
share/doc/genlist/examples/template.kvr examples/template.kvr
share/doc/genlist/examples/family.ged examples/family.ged'
if [ "$with_importer" = yes ]; then
  files="$files
bin/genlist-import -
share/man/man1/genlist-import.1 @man/genlist-import.1"
fi
dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/contents"
root=$work/root
dpkg-deb -x "$deb" "$root"
echo "$files" | while read -r path from; do
  if ! grep -qx "./usr/$path" "$work/contents"; then
    echo "FAIL: the package lacks /usr/$path"
  elif [ "$from" != - ] && ! cmp -s "$root/usr/$path" \
    "$(case $from in @*) echo "$build/${from#@}" ;; *) echo "$source/$from" ;; esac)"; then
    echo "FAIL: /usr/$path differs from $from"
  fi
done >"$work/file-failures"
if [ -s "$work/file-failures" ]; then
  cat "$work/file-failures"
  fail=1
fi

program=$root/usr/bin/genlist
if [ ! -x "$program" ]; then
  bad "no runnable /usr/bin/genlist in the package"
else
  # Stripped: no symbol table and no debug information, in a file readelf can read at all.
  sections=$(readelf -S --wide "$program") || bad "readelf cannot read /usr/bin/genlist"
  echo "$sections" | grep -q ' \.text ' || bad "readelf shows no .text section in /usr/bin/genlist"
  if echo "$sections" | grep -q -E ' \.(symtab|debug_[a-z_]*) '; then
    bad "/usr/bin/genlist is not stripped:" \
      "$(echo "$sections" | grep -o -E '\.(symtab|debug_[a-z_]*)' | tr '\n' ' ')"
  fi

  # The unpacked program on the example gives exactly the built program's page and report.
  for who in packaged built; do
    mkdir "$work/$who"
    cp "$source/examples/idata.kvr" "$work/$who/"
  done
  status=0
  (cd "$work/packaged" && "$program" family.html >stdout 2>stderr) || status=$?
  (cd "$work/built" && "$genlist" family.html >stdout 2>stderr) || bad "the built program failed"
  [ "$status" = 0 ] ||
    bad "the packaged program exited with $status: $(cat "$work/packaged/stderr")"
  if [ -s "$work/packaged/stderr" ]; then
    bad "the packaged program warned: $(cat "$work/packaged/stderr")"
  fi
  # The example's names are UTF-8, which the page declares on its second line.
  [ "$(sed -n 2p "$work/packaged/family.html")" = '<meta charset="utf-8">' ] ||
    bad "the page does not declare UTF-8 on its second line"
  [ "$(sed -n 4p "$work/packaged/family.html")" = "<title>Genealogy Listing</title>" ] ||
    bad "the page's fourth line is not its title"
  for f in family.html stdout; do
    cmp "$work/packaged/$f" "$work/built/$f" ||
      bad "the packaged program's $f differs from the built one's"
  done

  # The installed template, copied to start a data file, is read without a warning.
  mkdir "$work/template"
  cp "$root/usr/share/doc/genlist/examples/template.kvr" "$work/template/idata.kvr"
  status=0
  (cd "$work/template" && "$program" blank.html >stdout 2>stderr) || status=$?
  [ "$status" = 0 ] || bad "the packaged program exited with $status on the template"
  if [ -s "$work/template/stderr" ]; then
    bad "the template gives warnings: $(cat "$work/template/stderr")"
  fi
  printf '%s\n' '<html>' '<body bgcolor=#FFFFFF>' '<title>Genealogy Listing</title>' \
    'Individual:  <br />' '   ( - )<br />' '<br />' >"$work/template/expected"
  printf '</body></html>' >>"$work/template/expected"
  cmp "$work/template/blank.html" "$work/template/expected" ||
    bad "the template's page is not one blank entry"
fi

# The packaged importer turns a small GEDCOM file into a data file the packaged genlist reads.
importer=$root/usr/bin/genlist-import
if [ "$with_importer" != yes ]; then
  [ ! -e "$importer" ] || bad "the package holds genlist-import, which this build has not"
elif [ ! -x "$importer" ]; then
  bad "no runnable /usr/bin/genlist-import in the package"
else
  mkdir "$work/import"
  printf '%s\r\n' '0 HEAD' '1 CHAR UTF-8' '0 @I1@ INDI' '1 NAME Anna Maria /Berg/' '1 SEX F' \
    '1 BIRT' '2 DATE 1 JAN 1900' '0 TRLR' >"$work/import/family.ged"
  status=0
  (cd "$work/import" && "$importer" family.ged 2>import-stderr &&
    "$program" family.html >stdout 2>stderr) || status=$?
  [ "$status" = 0 ] || bad "the packaged importer and genlist exited with $status"
  grep -q "Anna Maria Berg (1 JAN 1900 - )" "$work/import/family.html" ||
    bad "the imported person is not on the page"
  if [ -s "$work/import/stderr" ]; then
    bad "genlist warned on the imported file: $(cat "$work/import/stderr")"
  fi
fi

[ $fail = 0 ] && echo "package check passed: $(basename "$deb")"
exit $fail
