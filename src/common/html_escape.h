// Escaping text into HTML: what comes from outside the page (GEDCOM text, a title on the command
// line) goes in as the characters it is, never as markup.
#ifndef GENLIST_HTML_ESCAPE_H
#define GENLIST_HTML_ESCAPE_H

#include <string>
#include <string_view>

namespace genlist {

/// Whether '"' is escaped too, as a value that may end up inside an attribute needs.
enum class Quotes : bool { kKept, kEscaped };

/// The character reference that keeps byte `c` text in HTML, or an empty view for a byte that is
/// text as it is: '&', '<' and '>', and '"' with Quotes::kEscaped.
constexpr std::string_view html_reference(char c, Quotes quotes = Quotes::kEscaped) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return quotes == Quotes::kEscaped ? "&quot;" : std::string_view();
    default:
      return {};
  }
}

/// `text` as HTML text: every byte html_reference() names written as its reference.
std::string escape_html(std::string_view text, Quotes quotes = Quotes::kEscaped);

}  // namespace genlist

#endif  // GENLIST_HTML_ESCAPE_H
