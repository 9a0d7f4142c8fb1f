#!/bin/sh
# Opens the example page in headless Chromium and checks what a reader would see: the title,
# that every picture loaded, and one entry per individual of the data file.
# Usage: browser_check.sh GENLIST EXAMPLES_DIR WORK_DIR [SCREENSHOT.png]
set -eu
genlist=$1 examples=$2 work=$3 shot=${4:-}
chromium=$(dirname "$0")/headless_chromium.sh
"$chromium" --version >/dev/null || exit # 77 where no chromium is installed

rm -rf "$work"
mkdir -p "$work"
cp "$examples/idata.kvr" "$examples/female.gif" "$examples/male.gif" "$work/"
(cd "$work" && "$genlist" family.html >/dev/null)
expected=$(grep -c '^ID: ' "$examples/idata.kvr")

# A checker page beside the listing reads it through a frame and writes its findings as text.
cat >"$work/check.html" <<'HTML'
<html><body><iframe id="f" src="family.html"></iframe><pre id="out">pending</pre><script>
const frame = document.getElementById('f');
frame.onload = () => {
  const doc = frame.contentDocument;
  const images = Array.from(doc.images);
  const check = () => {
    if (!images.every(i => i.complete)) { setTimeout(check, 50); return; }
    const broken = images.filter(i => i.naturalWidth === 0).length;
    const entries = (doc.body.innerText.match(/Individual: /g) || []).length;
    document.getElementById('out').textContent =
      'title=' + doc.title + '\nimages=' + images.length + '\nbroken=' + broken +
      '\nentries=' + entries + '\n';
  };
  check();
};
</script></body></html>
HTML

result=$("$chromium" --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$work/check.html" 2>/dev/null | sed -n '/<pre id="out">/,/<\/pre>/p')
echo "$result"
fail=0
echo "$result" | grep -qx '.*title=Genealogy Listing' || { echo "FAIL: title"; fail=1; }
echo "$result" | grep -qx 'broken=0' || { echo "FAIL: a picture did not load"; fail=1; }
echo "$result" | grep -q '^images=[1-9]' || { echo "FAIL: no pictures"; fail=1; }
echo "$result" | grep -qx "entries=$expected" || { echo "FAIL: expected $expected entries"; fail=1; }

if [ -n "$shot" ]; then
  "$chromium" --hide-scrollbars --window-size=760,1000 --screenshot="$shot" \
    "file://$work/family.html" >/dev/null 2>&1
  [ -s "$shot" ] || { echo "FAIL: no screenshot"; fail=1; }
fi
[ $fail = 0 ] && echo "browser check passed"
exit $fail
