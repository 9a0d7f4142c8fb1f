#!/bin/sh
# Installs the build tree under a temporary prefix, as `cmake --install --prefix` does for a
# user, and runs the README's two commands with the installed programs in an empty directory:
# the pictures come from the prefix's share/genlist, equal to the sources', and the page shows
# them. An existing picture is kept.
# Usage: install_check.sh CMAKE BUILD_DIR SOURCE_DIR
set -eu
cmake=$1 build=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

prefix=$work/some/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: cmake --install failed"
  exit 1
fi
mkdir "$work/tree"
cd "$work/tree"
printf '0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /Berg/\n1 SEX F\n0 @I2@ INDI\n1 NAME Ole /Berg/\n1 SEX M\n0 TRLR\n' >family.ged
"$prefix/bin/genlist-import" family.ged 2>"$work/err" || bad "genlist-import failed: $(cat "$work/err")"
grep -q '; male.gif and female.gif added beside it$' "$work/err" ||
  bad "the summary does not say the pictures were added: $(cat "$work/err")"
"$prefix/bin/genlist" family.html >/dev/null || bad "genlist failed"
for picture in male.gif female.gif; do
  cmp -s "$picture" "$source/examples/$picture" || bad "$picture is not the package's picture"
  grep -q "<img src='$picture' />" family.html || bad "the page does not show $picture"
done

# A picture of the user's own stays as it is.
mkdir "$work/own"
cd "$work/own"
cp "$work/tree/family.ged" .
echo mine >male.gif
"$prefix/bin/genlist-import" family.ged 2>"$work/err" || bad "genlist-import failed: $(cat "$work/err")"
[ "$(cat male.gif)" = mine ] || bad "an existing male.gif was replaced"
cmp -s female.gif "$source/examples/female.gif" || bad "female.gif was not added beside mine"
grep -q '; female.gif added beside it$' "$work/err" || bad "summary: $(cat "$work/err")"
exit $fail
