// Escaping text into HTML.
#include "common/html_escape.h"

namespace genlist {

std::string escape_html(std::string_view text, Quotes quotes) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const std::string_view as = html_reference(c, quotes);
    if (as.empty()) {
      out += c;
    } else {
      out += as;
    }
  }
  return out;
}

}  // namespace genlist
