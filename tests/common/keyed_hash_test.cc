#include "common/keyed_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace genlist {
namespace {

TEST(KeyedHash, TheSameTextUnderTheSameKeyOnly) {
  KeyedHash a;
  const KeyedHash b;
  // Texts that differ only in their length, in their last byte or in a zero byte.
  const std::string texts[] = {
      "",         std::string(1, '\0'), "a",         std::string("a\0", 2), "ab",
      "abcdefgh", "abcdefgi",           "abcdefghi", std::string(48, 'x')};
  std::set<std::uint64_t> seen;
  for (const std::string& t : texts) {
    EXPECT_EQ(a(t), a(std::string(t))) << t;
    seen.insert(a(t));
  }
  EXPECT_EQ(seen.size(), std::size(texts));
  // Another key, or the same hash keyed anew, gives other values.
  std::size_t same = 0;
  const std::uint64_t before = a("Hansen");
  a.reseed();
  for (const std::string& t : texts) same += a(t) == b(t) ? 1 : 0;
  EXPECT_EQ(same, 0u);
  EXPECT_NE(a("Hansen"), before);
}

TEST(KeyedHash, LowBitsSpreadOverAFewSlots) {
  // 4,096 numbered names over 8,192 slots: an unkeyed weak hash might crowd them; this one must
  // leave most slots alone and crowd none much.
  const KeyedHash h;
  std::vector<int> slots(8192, 0);
  for (int i = 0; i < 4096; ++i) ++slots[h("Name" + std::to_string(i)) & 8191];
  int most = 0;
  for (const int n : slots) most = std::max(most, n);
  EXPECT_LE(most, 8);
}

}  // namespace
}  // namespace genlist
