// Which identifiers the numbered arrays keep, and that what they keep is found again.
#include "import/numbered_xrefs.h"

#include <gtest/gtest.h>

#include <string>

namespace genlist::import {
namespace {

constexpr std::uint32_t kAbsent = 0xFFFFFFFF;

TEST(NumberedXrefs, KeepsAPrefixAndANumberOnly) {
  struct Case {
    const char* key;
    bool kept;
  };
  static const Case kCases[] = {
      {"I1", true},        {"F2800", true},       {"123", true},          {"I 7", true},
      {"I01", false},      {"I0", false},         {"I", false},           {"1I", false},
      {"ABCDEFGH1", true}, {"ABCDEFGHI1", false}, {"I1234567890", false},
  };
  for (const Case& c : kCases) {
    NumberedXrefs x;
    x.reset(1000);
    EXPECT_EQ(x.takes(c.key), c.kept) << c.key;
    std::uint32_t value = 0;
    EXPECT_EQ(x.find(c.key, value), c.kept) << c.key;
  }
}

TEST(NumberedXrefs, FindsWhatItKeptAndRefusesAgain) {
  NumberedXrefs x;
  x.reset(10);
  ASSERT_TRUE(x.takes("I3"));
  EXPECT_TRUE(x.insert("I3", 7));
  ASSERT_TRUE(x.takes("I3"));
  EXPECT_FALSE(x.insert("I3", 8));  // the first stays
  std::uint32_t value = 0;
  ASSERT_TRUE(x.find("I3", value));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(x.find("I2", value));  // its array, but not there
  EXPECT_EQ(value, kAbsent);
  EXPECT_FALSE(x.find("F2", value));  // no such prefix: the table's
  NumberedXrefs off;
  off.reset(10, false);
  EXPECT_FALSE(off.takes("I3"));
  EXPECT_FALSE(off.find("I3", value));
}

TEST(NumberedXrefs, APrefixRefusedASizeIsRefusedEveryBiggerOne) {
  NumberedXrefs x;
  x.reset(0);  // a budget of 4096 slots
  EXPECT_TRUE(x.takes("I4000"));
  EXPECT_FALSE(x.takes("I5000"));
  EXPECT_FALSE(x.takes("I6000"));
  EXPECT_TRUE(x.takes("F90"));
  EXPECT_FALSE(x.takes("F100"));  // what is left of the budget
  std::uint32_t value = 0;
  EXPECT_FALSE(x.find("I5000", value));
  EXPECT_FALSE(x.find("I6000", value));
  EXPECT_TRUE(x.find("I3999", value));
}

TEST(NumberedXrefs, AtMostEightPrefixes) {
  NumberedXrefs x;
  x.reset(100);
  for (int k = 0; k < 8; ++k)
    EXPECT_TRUE(x.takes(std::string(1, static_cast<char>('A' + k)) + "1"));
  EXPECT_FALSE(x.takes("Z1"));
  std::uint32_t value = 0;
  EXPECT_FALSE(x.find("Z1", value));
  EXPECT_TRUE(x.takes("A2"));
}

}  // namespace
}  // namespace genlist::import
