// The page's character set: whether the texts a page shows are UTF-8, so that the page can say so
// and a server that names no character set does not leave the browser guessing. Each page style
// gives it the texts it shows.
#ifndef GENLIST_PAGE_CHARSET_H
#define GENLIST_PAGE_CHARSET_H

#include <string_view>

namespace genlist {

/// The header line that declares a page UTF-8.
inline constexpr std::string_view kUtf8Declaration = "<meta charset=\"utf-8\">\n";

/// The verdict on a page's texts: UTF-8 when every text is valid UTF-8 (a character cut short at
/// the very end of a text counts as valid, as a line cut to fit leaves it) and some text holds a
/// byte of 0x80 or above.
class PageCharset {
 public:
  /// Takes one text the page shows.
  void add(std::string_view text);
  /// Takes the texts of many entries joined by ASCII bytes, as a page's entries hold them, as
  /// add() would take each of them; false, taking nothing, when only the texts one by one can
  /// tell (some are not UTF-8, or a character stops short at a text's end).
  bool add_joined(std::string_view joined);
  /// Takes `bytes` that hold some of the page's texts among others (prefixes, lines the page
  /// does not show) where the bytes tell all there is to know of those texts: true when they are
  /// ASCII, or valid UTF-8 once some text went beyond ASCII; false, taking nothing, when only
  /// the texts one by one can tell.
  bool covers(std::string_view bytes);
  /// Whether the page declares UTF-8, by the texts taken so far.
  bool is_utf8() const { return beyond_ascii_ && !other_; }
  /// Whether the answer is known whatever text comes: some text was not UTF-8.
  bool settled() const { return other_; }

 private:
  bool beyond_ascii_ = false;  // some text holds a byte of 0x80 or above
  bool other_ = false;         // some text is not UTF-8
};

}  // namespace genlist

#endif  // GENLIST_PAGE_CHARSET_H
