#include "common/random_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace genlist {
namespace {

// Names beside a user's file: only letters and digits, and runs at once must not keep meeting.
TEST(RandomName, SixLettersOrDigitsThatRarelyRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string part = random_name_part();
    ASSERT_EQ(part.size(), 6u) << part;
    for (const char c : part) {
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
          << part;
    }
    seen.insert(part);
  }
  // 62^6 names: two of 200 alike would be a one in a hundred thousand chance.
  EXPECT_GE(seen.size(), 199u);
}

}  // namespace
}  // namespace genlist
