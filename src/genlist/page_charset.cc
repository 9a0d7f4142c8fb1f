// The page's character set. Data files carry no declaration of their own: a file made by the
// importer is UTF-8, a hand-made one may be Latin-1 or an old code page. Text that is valid UTF-8
// and not plain ASCII is taken for UTF-8; anything else leaves the page as it always was, for the
// browser to guess.
#include "genlist/page_charset.h"

#include "common/utf8.h"

namespace genlist {

void PageCharset::add(std::string_view text) {
  if (other_) return;
  // Once some text goes beyond ASCII, only whether the others are valid counts.
  if (beyond_ascii_) {
    other_ = !valid_utf8(text, Utf8End::kMayStopShort);
    return;
  }
  const Utf8Kind kind = utf8_kind(text, Utf8End::kMayStopShort);
  other_ = kind == Utf8Kind::kInvalid;
  beyond_ascii_ = kind == Utf8Kind::kUtf8;
}

bool PageCharset::add_joined(std::string_view joined) {
  if (other_) return true;
  // The texts stand between ASCII bytes, so bytes valid as a whole make every text in them
  // valid, and ASCII bytes make every one ASCII; a text cut short is not valid as a whole.
  if (beyond_ascii_) return valid_utf8(joined);
  const Utf8Kind kind = utf8_kind(joined);
  if (kind == Utf8Kind::kInvalid) return false;
  beyond_ascii_ = kind == Utf8Kind::kUtf8;
  return true;
}

bool PageCharset::covers(std::string_view bytes) {
  if (other_) return true;
  // Bytes beyond ASCII may lie outside the texts, so until a text is known to hold one, valid
  // bytes say nothing of whether the page goes beyond ASCII.
  if (beyond_ascii_) return valid_utf8(bytes);
  return is_ascii(bytes);
}

}  // namespace genlist
