// Tests of the mutator through its real binary: the same file and seed give the same bytes, every
// kind of damage changes the file, and the kinds meant to catch a check that looks only at a
// file's start put their bytes near its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "support/test_util.h"

namespace {

namespace test = genlist::test;

// Forty ASCII lines, long enough that "near the end" and "anywhere" differ.
std::string fixture() {
  std::string s;
  for (int i = 1; i <= 40; ++i) s += "line " + std::to_string(i) + " of forty\n";
  return s;
}

test::Outcome mutate(const test::TempDir& dir, unsigned seed) {
  return test::run_shell(dir.path(),
                         std::string(MUTATE_BINARY) + " in.txt " + std::to_string(seed));
}

// Seeds 0 to 9 take each kind first, in the order the tool lists them.
struct Case {
  unsigned seed;
  const char* kind;
};
constexpr Case kCases[] = {{0, "missing"}, {1, "doubled"},  {2, "long"},   {3, "zero"},
                           {4, "cr"},      {5, "truncate"}, {6, "latin1"}, {7, "utf8"},
                           {8, "invalid"}, {9, "step"}};

TEST(Mutate, EveryKindChangesTheFileTheSameWayForASeed) {
  const test::TempDir dir;
  const std::string original = fixture();
  test::write_file(dir.path() + "/in.txt", original);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const test::Outcome first = mutate(dir, c.seed);
    const test::Outcome again = mutate(dir, c.seed);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, again.out);
    EXPECT_EQ(first.err, again.err);
    EXPECT_NE(first.out, original);
    EXPECT_EQ(first.err.find(std::string(c.kind) + ":"),
              first.err.find(": ") + 2)  // the first change said is the seed's kind
        << first.err;
  }
}

TEST(Mutate, BytesBeyondAsciiGoNearTheEnd) {
  const test::TempDir dir;
  const std::string original = fixture();
  test::write_file(dir.path() + "/in.txt", original);
  // Seeds whose only change is their first: a later cut or repeat may move what it put in.
  for (const unsigned seed : {16u, 26u, 36u, 27u, 37u, 47u, 57u}) {
    SCOPED_TRACE(seed);
    const test::Outcome m = mutate(dir, seed);
    ASSERT_EQ(m.status, 0) << m.err;
    const auto high = std::find_if(m.out.begin(), m.out.end(),
                                   [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    ASSERT_NE(high, m.out.end()) << m.err;
    // The last tenth of forty lines: nothing beyond ASCII before line 36.
    const std::size_t at = static_cast<std::size_t>(high - m.out.begin());
    EXPECT_GE(std::count(m.out.begin(), m.out.begin() + static_cast<std::ptrdiff_t>(at), '\n'), 35)
        << m.err;
  }
}

TEST(Mutate, UsageAndUnreadableFile) {
  const test::TempDir dir;
  EXPECT_EQ(test::run_shell(dir.path(), std::string(MUTATE_BINARY) + " in.txt").status, 2);
  EXPECT_EQ(test::run_shell(dir.path(), std::string(MUTATE_BINARY) + " in.txt x").status, 2);
  const test::Outcome missing = mutate(dir, 1);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("mutate: cannot read in.txt"), std::string::npos) << missing.err;
}

}  // namespace
