// Which identifiers the arrays of numbered identifiers keep, and where.
#include "genlist/numbered_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace genlist {
namespace {

// Every identifier of a kept prefix is the arrays', found or not; every other one is the
// table's.
TEST(NumberedIds, KeepsTheFirstPrefixesWhoseArraysFit) {
  const struct {
    const char* what;
    std::vector<std::string> ids;
    // Given to settle() apart from the identifiers, so a single noted identifier can be tried
    // against a budget for five records.
    std::size_t records;
    bool enabled;
    std::vector<std::string> kept;  // in the order prefix() numbers them
    // Counts identifiers, not prefixes: A1 to H1 and A2 make 9 under eight prefixes, while J1 is
    // not counted.
    std::size_t kept_ids;
  } cases[] = {
      {"one prefix", {"I1", "I2", "I3"}, 3, true, {"I"}, 3},
      {"switched off", {"I1", "I2", "I3"}, 3, false, {}, 0},
      {"other forms are left out", {"I1", "I01", "x", "I2"}, 4, true, {"I"}, 2},
      {"a prefix whose numbers run far past the records",
       {"I1", "F5000", "S2", "F3"},
       4,
       true,
       {"I", "S"},
       2},
      {"numbers just within the budget", {"I4105"}, 5, true, {"I"}, 1},
      {"numbers just past it", {"I4106"}, 5, true, {}, 0},
      {"the first eight prefixes only",
       {"A1", "B1", "C1", "D1", "E1", "F1", "G1", "H1", "J1", "A2"},
       10,
       true,
       {"A", "B", "C", "D", "E", "F", "G", "H"},
       9},
      {"digits alone", {"12", "I1"}, 2, true, {"", "I"}, 2},
  };
  for (const auto& c : cases) {
    NumberedIds ids;
    for (const std::string& id : c.ids) ids.note(id);
    ids.settle(c.records, c.enabled);
    // Stops here on a mismatch, since the loop below asks for prefix(p) up to the expected count.
    ASSERT_EQ(ids.kept_prefixes(), c.kept.size()) << c.what;
    for (std::size_t p = 0; p < c.kept.size(); ++p) EXPECT_EQ(ids.prefix(p), c.kept[p]) << c.what;
    EXPECT_EQ(ids.kept(), c.kept_ids) << c.what;
    for (const std::string& id : c.ids) {
      std::uint32_t number = 0;
      std::string_view prefix;
      const bool numbered = split_numbered_id(id, prefix, number);
      // The form is tested first, because the prefix means something only when the split
      // succeeded.
      const bool kept = numbered && std::find(c.kept.begin(), c.kept.end(), prefix) != c.kept.end();
      const std::size_t p = ids.prefix_of(id, number);
      EXPECT_EQ(p != NumberedIds::kNoPrefix, kept) << c.what << ": " << id;
      if (!kept) continue;
      ASSERT_NE(ids.slot(p, number), nullptr) << c.what << ": " << id;
      // Noting an identifier stores nothing in its slot, which reads 0 until a caller writes to
      // it.
      EXPECT_EQ(*ids.slot(p, number), 0u) << c.what << ": " << id;
    }
  }
}

TEST(NumberedIds, SlotsOfEachPrefixAreItsOwn) {
  NumberedIds ids;
  for (const char* id : {"I1", "F1", "I3", "F2"}) ids.note(id);
  ids.settle(4);
  std::uint32_t number = 0;
  const std::size_t i = ids.prefix_of("I3", number);
  ASSERT_EQ(number, 3u);
  *ids.slot(i, number) = 7;
  // This call overwrites number with 2, so the checks further down name 3 and 2 outright.
  const std::size_t f = ids.prefix_of("F2", number);
  ASSERT_NE(f, i);
  *ids.slot(f, number) = 9;
  // Read back only after both writes, so that a slot shared by I3 and F2 would show 9 here.
  EXPECT_EQ(*ids.slot(i, 3), 7u);
  EXPECT_EQ(*ids.slot(f, 2), 9u);
  // I2 lies in the gap between I1 and I3, and F1 was noted but never written.
  for (const char* id : {"I0", "I2", "F1", "F3"}) {
    const std::size_t p = ids.prefix_of(id, number);
    if (p == NumberedIds::kNoPrefix) continue;  // "I0" has no number of the form
    const std::uint32_t* slot = ids.slot(p, number);
    EXPECT_TRUE(slot == nullptr || *slot == 0) << id;
  }
  // Past the highest number noted: no record can have it.
  for (const char* id : {"I4", "F3"}) {
    // The prefix is still found for I4, although I3 is the highest noted; it is slot() that
    // answers null.
    const std::size_t p = ids.prefix_of(id, number);
    ASSERT_NE(p, NumberedIds::kNoPrefix) << id;
    EXPECT_EQ(ids.slot(p, number), nullptr) << id;
  }
  EXPECT_EQ(ids.prefix_of("S1", number), NumberedIds::kNoPrefix);
  EXPECT_EQ(ids.prefix_of("I01", number), NumberedIds::kNoPrefix);
}

}  // namespace
}  // namespace genlist
