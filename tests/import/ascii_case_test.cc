// Words compared without the case of their ASCII letters, and nothing else.
#include "import/ascii_case.h"

#include <gtest/gtest.h>

namespace genlist::import {
namespace {

TEST(AsciiCase, Upper) {
  EXPECT_EQ(ascii_upper('a'), 'A');
  EXPECT_EQ(ascii_upper('z'), 'Z');
  EXPECT_EQ(ascii_upper('Q'), 'Q');
  for (const char c : {'@', '[', '`', '{', '0', ' ', '\xE9', '\xC3'}) EXPECT_EQ(ascii_upper(c), c);
}

TEST(AsciiCase, Equals) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  static const Case kCases[] = {
      {"privacy", "PRIVACY", true},    {"Utf-8", "uTF-8", true}, {"", "", true},
      {"ansel", "ansel ", false},      {"ANSEL", "ANSE", false}, {"a@", "A`", false},
      {"\xC3\xA9", "\xC3\x89", false},  // é and É: only ASCII letters fold
  };
  for (const Case& c : kCases) EXPECT_EQ(ascii_iequals(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace genlist::import
