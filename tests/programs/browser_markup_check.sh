#!/bin/sh
# Imports tests/programs/markup.ged with the real genlist-import, publishes it with genlist, and
# opens the page in headless Chromium as a reader would: no element, attribute or script came
# from the data (the body's colour is genlist's own), the pictures put beside the data load,
# and the data's text shows as written.
# Usage: browser_markup_check.sh GENLIST_IMPORT GENLIST SOURCE_DIR
set -eu
importer=$1 genlist=$2 source=$3
chromium=$(dirname "$0")/headless_chromium.sh
"$chromium" --version >/dev/null || exit # 77 where no chromium is installed
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/tests/programs/markup.ged" "$work/family.ged"
(cd "$work" && "$importer" family.ged 2>/dev/null && "$genlist" family.html >/dev/null)

# A checker page beside the listing reads it through a frame and writes its findings as text.
cat >"$work/check.html" <<'HTML'
<html><body><iframe id="f" src="family.html"></iframe><pre id="out">pending</pre><script>
const frame = document.getElementById('f');
frame.onload = () => {
  const doc = frame.contentDocument;
  const images = Array.from(doc.images);
  const check = () => {
    if (!images.every(i => i.complete)) { setTimeout(check, 50); return; }
    const elements = new Set(Array.from(doc.querySelectorAll('*')).map(e =>
      [e.tagName.toLowerCase()].concat(Array.from(e.attributes).map(a => a.name + '=' + a.value))
        .join(' ')));
    document.getElementById('out').textContent =
      Array.from(elements).sort().map(e => 'element ' + e + '\n').join('') +
      'bgcolor=' + doc.bgColor + '\nimages=' + images.length +
      '\nbroken=' + images.filter(i => i.naturalWidth === 0).length + '\n' +
      doc.body.innerText + '\n';
  };
  check();
};
</script></body></html>
HTML

# A dialog opened by a script from the data would hold the browser: that is a failure too.
timeout 60 "$chromium" --allow-file-access-from-files --virtual-time-budget=10000 \
  --dump-dom "file://$work/check.html" 2>/dev/null |
  sed -n '/<pre id="out">/,/<\/pre>/p' | sed 's/<pre id="out">//; s/<\/pre>.*//' |
  sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&amp;/\&/g; s/^ *//' >"$work/seen"
cat "$work/seen"
fail=0
bad() { echo "FAIL: $*"; fail=1; }
grep '^element ' "$work/seen" | grep -v -x -e 'element html' -e 'element head' \
  -e 'element body bgcolor=#FFFFFF' -e 'element title' -e 'element br' \
  -e 'element img src=male.gif' -e 'element img src=female.gif' \
  -e 'element meta charset=utf-8' >"$work/foreign" || true
[ -s "$work/foreign" ] && bad "elements the data brought in: $(cat "$work/foreign")"
grep -qx 'element html' "$work/seen" || bad "the page was not read"
grep -qx 'bgcolor=#FFFFFF' "$work/seen" || bad "a script from the data ran (the colour changed)"
grep -qx 'images=3' "$work/seen" || bad "not three pictures"
grep -qx 'broken=0' "$work/seen" || bad "a picture did not load"
while IFS= read -r shown; do
  grep -qxF "$shown" "$work/seen" || bad "not shown as written: $shown"
done <<'TEXT'
Individual: I1
Ann <img src=x onerror=document.bgColor='red'> O'Neil & "Co" (<svg onload=alert(1)> - 1 JAN 1900 & <b>)
Individual: I<2>
Bob &amp; &lt;b&gt; Smith &#60; ( - )
Individual: I&3
aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa& bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb ccccccccccccccccccccccccccccccccccccccccccc> (dddddddddddddddddddddddddddddddddddddddddddd" - )
TEXT
[ $fail = 0 ] && echo "browser markup check passed"
exit $fail
