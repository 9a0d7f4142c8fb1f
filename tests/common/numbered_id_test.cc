// Which identifiers count as a prefix and a number, the rule both programs' arrays share.
#include "common/numbered_id.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace genlist {
namespace {

// The prefix is everything before the last run of digits, whatever it holds.
TEST(NumberedId, SplitsBeforeTheLastDigitsWithoutLeadingZeros) {
  const struct {
    const char* id;
    bool splits;
    const char* prefix;
    std::uint32_t number;
  } cases[] = {
      {"I1", true, "I", 1},
      {"I10", true, "I", 10},
      {"F2800", true, "F", 2800},
      {"I1000000", true, "I", 1000000},
      {"I999999999", true, "I", 999999999},
      {"I1000000000", false, "", 0},  // ten digits
      {"12345678901", false, "", 0},  // eleven, which would wrap 32 bits
      {"7", true, "", 7},
      {"123", true, "", 123},
      {"0", false, "", 0},
      {"I0", false, "", 0},
      {"I01", false, "", 0},
      {"I12X03", false, "", 0},  // the last run has a leading zero
      {"I12X3", true, "I12X", 3},
      {"A1B22", true, "A1B", 22},
      {"X3Y42", true, "X3Y", 42},
      {"I 7", true, "I ", 7},
      {"I-5", true, "I-", 5},
      {"F12a", false, "", 0},
      {"I12X", false, "", 0},
      {"I", false, "", 0},
      {"", false, "", 0},
      {"@I1@", false, "", 0},
      {"ABCDEFGH9", true, "ABCDEFGH", 9},
      {"ABCDEFGHI9", false, "", 0},  // a prefix of nine bytes
      {"ABCDEFG1H9", false, "", 0},
      {"\xC3\x98"
       "4",
       true, "\xC3\x98", 4},
  };
  for (const auto& c : cases) {
    std::string_view prefix = "untouched";
    std::uint32_t number = 12345;
    ASSERT_EQ(split_numbered_id(c.id, prefix, number), c.splits) << c.id;
    if (!c.splits) {
      EXPECT_EQ(prefix, "untouched") << c.id;
      EXPECT_EQ(number, 12345u) << c.id;
      continue;
    }
    EXPECT_EQ(prefix, c.prefix) << c.id;
    EXPECT_EQ(number, c.number) << c.id;
  }
}

}  // namespace
}  // namespace genlist
