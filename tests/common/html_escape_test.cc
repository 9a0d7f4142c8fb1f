// Escaping into HTML: the markup characters become references, quotes only where asked, and
// every other byte (UTF-8 included) stays.
#include "common/html_escape.h"

#include <gtest/gtest.h>

namespace genlist {
namespace {

TEST(HtmlEscape, EscapesTheMarkupCharacters) {
  EXPECT_EQ(escape_html("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c'");
  EXPECT_EQ(escape_html("a<b>&\"c'", Quotes::kKept), "a&lt;b&gt;&amp;\"c'");
  EXPECT_EQ(escape_html("Kj\xC3\xA6r"), "Kj\xC3\xA6r");
  EXPECT_EQ(escape_html(std::string_view("\0&", 2)), std::string_view("\0&amp;", 6));
  EXPECT_EQ(escape_html(""), "");
}

// Every byte: only the four (three with quotes kept) have a reference.
TEST(HtmlEscape, OnlyMarkupBytesHaveReferences) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool markup = c == '&' || c == '<' || c == '>';
    EXPECT_EQ(html_reference(c, Quotes::kKept).empty(), !markup) << b;
    EXPECT_EQ(html_reference(c).empty(), !markup && c != '"') << b;
  }
}

}  // namespace
}  // namespace genlist
