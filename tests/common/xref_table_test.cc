// The identifier table: short keys kept in the slots, long ones looked up through the caller,
// the first of two equal keys kept, and a full run of collisions still found.
#include "common/xref_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hostile_ged.h"

namespace genlist {
namespace {

TEST(XrefTable, FindsWhatWasInsertedAndNothingElse) {
  std::vector<std::string> keys;
  for (int i = 0; i < 5000; ++i) keys.push_back("I" + std::to_string(i));
  // Keys around the length kept in a slot, and keys differing only past it.
  keys.push_back("12345678");
  keys.push_back("123456789");
  keys.push_back("1234567890");
  keys.push_back("LONG_IDENTIFIER_0001");
  keys.push_back("LONG_IDENTIFIER_0002");
  keys.push_back("");
  auto key_of = [&keys](std::uint32_t v) { return std::string_view(keys[v]); };
  XrefTable table;
  table.reset(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(table.insert(keys[i], static_cast<std::uint32_t>(i), key_of)) << keys[i];
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(table.find(keys[i], key_of), i) << keys[i];
  }
  for (std::string_view missing : {"I5000", "i1", "1234567", "12345678901", "LONG_IDENTIFIER_0003",
                                   "LONG_IDENTIFIER_000", "I1 "}) {
    EXPECT_EQ(table.find(missing, key_of), 0xFFFFFFFFu) << missing;
  }
}

TEST(XrefTable, KeepsTheFirstOfEqualKeys) {
  const std::vector<std::string> keys{"F1", "F1", "A_VERY_LONG_FAMILY_ID", "A_VERY_LONG_FAMILY_ID"};
  auto key_of = [&keys](std::uint32_t v) { return std::string_view(keys[v]); };
  XrefTable table;
  table.reset(keys.size());
  EXPECT_TRUE(table.insert(keys[0], 0, key_of));
  EXPECT_FALSE(table.insert(keys[1], 1, key_of));
  EXPECT_TRUE(table.insert(keys[2], 2, key_of));
  EXPECT_FALSE(table.insert(keys[3], 3, key_of));
  EXPECT_EQ(table.find("F1", key_of), 0u);
  EXPECT_EQ(table.find("A_VERY_LONG_FAMILY_ID", key_of), 2u);
}

TEST(XrefTable, KeysMadeToCollideAreFoundQuickly) {
  // Keys that the standard library's string hash maps to one value, the last one left out.
  std::vector<std::string> keys = hostile_ged::colliding_ids(40001);
  const std::string missing = keys.back();
  keys.pop_back();
  auto key_of = [&keys](std::uint32_t v) { return std::string_view(keys[v]); };
  XrefTable table;
  const auto start = std::chrono::steady_clock::now();
  table.reset(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(table.insert(keys[i], static_cast<std::uint32_t>(i), key_of));
  }
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(table.find(keys[i], key_of), i);
  EXPECT_EQ(table.find(missing, key_of), 0xFFFFFFFFu);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Milliseconds when the keys spread; with all of them on one slot, about 20 s.
  EXPECT_LT(took.count(), 2.0);
}

TEST(XrefTable, AHashTakenAheadFindsWhatTheKeyFinds) {
  // Short and long keys, present and missing: a lookup by a hash taken beforehand, as the
  // family links' blocks do, finds what the plain lookup finds, and the record first_asked()
  // names is the one whose key the lookup asks for first (none for a key kept in its slot).
  std::vector<std::string> keys;
  for (int i = 0; i < 3000; ++i) {
    keys.push_back("I" + std::to_string(i));
    keys.push_back("a long identifier " + std::to_string(i));
  }
  std::vector<std::uint32_t> asked;
  auto key_of = [&keys, &asked](std::uint32_t v) {
    asked.push_back(v);
    return std::string_view(keys[v]);
  };
  XrefTable table;
  table.reset(keys.size());
  const auto present = [](std::size_t i) { return i / 2 % 2 == 0; };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!present(i)) continue;
    const std::uint64_t h = table.hash(keys[i]);
    table.prefetch(h);
    ASSERT_TRUE(table.insert(keys[i], h, static_cast<std::uint32_t>(i), key_of)) << keys[i];
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::uint64_t h = table.hash(keys[i]);
    const std::uint32_t first = table.first_asked(keys[i], h);
    asked.clear();
    const std::uint32_t found = table.find(keys[i], h, key_of);
    EXPECT_EQ(found, present(i) ? i : XrefTable::kNotFound) << keys[i];
    EXPECT_EQ(found, table.find(keys[i], key_of)) << keys[i];
    EXPECT_EQ(first, asked.empty() ? XrefTable::kNotFound : asked.front()) << keys[i];
  }
}

TEST(XrefTable, EveryResetDrawsANewKey) {
  // What the table finds is the same under any key; where the keys land is not.
  const std::vector<std::string> keys = hostile_ged::colliding_ids(64);
  auto key_of = [&keys](std::uint32_t v) { return std::string_view(keys[v]); };
  XrefTable table;
  std::vector<std::uint64_t> before;
  for (int round = 0; round < 2; ++round) {
    table.reset(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      ASSERT_TRUE(table.insert(keys[i], static_cast<std::uint32_t>(i), key_of));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(table.find(keys[i], key_of), i);
    std::vector<std::uint64_t> hashes;
    for (const std::string& k : keys) hashes.push_back(table.hash(k));
    EXPECT_NE(hashes, before);
    before = hashes;
  }
}

TEST(XrefTable, EmptyTableFindsNothing) {
  XrefTable table;
  auto key_of = [](std::uint32_t) { return std::string_view(); };
  EXPECT_EQ(table.find("I1", key_of), 0xFFFFFFFFu);
  table.reset(0);
  EXPECT_EQ(table.find("I1", key_of), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace genlist
