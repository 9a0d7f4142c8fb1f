// Text as the page holds it, read back: the data file's text is HTML already, so what a reader
// sees of it is its characters with the references decoded.
#ifndef GENLIST_HTML_TEXT_H
#define GENLIST_HTML_TEXT_H

#include <string>
#include <string_view>

namespace genlist {

/// The characters a reader sees in the HTML text `html`: character references (numeric ones and
/// the named ones of the markup characters and of Latin-1) decoded, other bytes read as UTF-8
/// when `utf8` (a malformed sequence gives U+FFFD) and as Latin-1 otherwise. A reference it does
/// not know stays as its characters.
std::u32string decode_html_text(std::string_view html, bool utf8);

}  // namespace genlist

#endif  // GENLIST_HTML_TEXT_H
