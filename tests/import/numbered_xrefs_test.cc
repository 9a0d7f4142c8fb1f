// Which identifiers the numbered arrays keep, and that what they keep is found again.
#include "import/numbered_xrefs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Arrays sized at once from each prefix's highest number keep and find what adding the keys one
// by one does, and are refused where the budget could have refused a key on the way.
TEST(NumberedXrefs, SizedAtOnceAsAddedOneByOne) {
  using Highest = std::vector<std::pair<std::string_view, std::uint64_t>>;
  const std::vector<std::string> keys = {"I7", "F2", "I3", "A1", "B1",  "C1", "D1",
                                         "E1", "G1", "H1", "J1", "I01", "F40"};
  const Highest highest = {{"I", 7}, {"F", 40}, {"A", 1}, {"B", 1}, {"C", 1},
                           {"D", 1}, {"E", 1},  {"G", 1}, {"H", 1}, {"J", 1}};
  NumberedXrefs one_by_one, at_once;
  one_by_one.reset(10);
  at_once.reset(10);
  for (const std::string& key : keys) (void)one_by_one.takes(key);
  ASSERT_TRUE(at_once.size_for(highest));
  EXPECT_FALSE(at_once.size_for(highest));  // only before any key
  for (const std::string& key : keys) {
    std::string_view prefix;
    std::uint32_t number = 0;
    if (split_numbered_id(key, prefix, number) && at_once.array_of(prefix) != nullptr) {
      EXPECT_EQ(at_once.array_of(prefix)[number], kAbsent) << key;
    }
  }
  for (const std::string key : {"I7", "I8", "F40", "F41", "H1", "J1", "I01", "X1"}) {
    std::uint32_t a = 0, b = 0;
    EXPECT_EQ(at_once.find(key, a), one_by_one.find(key, b)) << key;
  }
  NumberedXrefs small;
  small.reset(0);  // a budget of 4096 slots
  EXPECT_FALSE(small.size_for(Highest{{"I", 4000}, {"F", 100}}));
  EXPECT_TRUE(small.size_for(Highest{{"I", 4000}, {"F", 94}}));
  NumberedXrefs off;
  off.reset(10, false);
  EXPECT_FALSE(off.size_for(highest));
}

}  // namespace
}  // namespace genlist::import
