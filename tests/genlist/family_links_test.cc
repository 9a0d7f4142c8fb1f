// The family links found through the arrays of numbered identifiers are the ones the hash table
// alone finds, on identifiers of every form; and what they are on a small family.
#include "genlist/family_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "support/test_util.h"

namespace genlist {
namespace {

struct Linked {
  std::string id, father, mother, spouse;
};

std::string linked_file(const std::vector<Linked>& people) {
  std::string out;
  for (std::size_t i = 0; i < people.size(); ++i) {
    const Linked& p = people[i];
    std::array<std::string, kKvrLineCount> lines = test::field_lines(
        {p.id, "Ann" + std::to_string(i % 5), "", i % 7 == 0 ? "" : "Berg", "F", "", ""});
    lines[static_cast<std::size_t>(KvrLine::kFather)] += p.father;
    lines[static_cast<std::size_t>(KvrLine::kMother)] += p.mother;
    lines[static_cast<std::size_t>(KvrLine::kSpouse)] += p.spouse;
    out += test::block(lines);
  }
  return out + "EOF\n";
}

// Identifiers of every form beside each other: numbered, with leading zeros, too long a number
// or prefix, used twice, past the records' numbers, blanks, the page's own anchors, the
// fallback anchors of other records, nine prefixes, zero bytes, and too long to keep in the
// identifier table's slot, used twice.
const std::vector<Linked> kMixed = {
    {"I1", "I2", "I3", "I01"},
    {"I2", "", "", "I1"},
    {"I3", "I1000000000", "I0", "I3"},
    {"I01", "I1", "I2", "I9"},
    {"I1", "I01", "", "r5"},
    {"r5", "I1 x", "F1", "index1"},
    {"F1", "I2", "I3", "I4"},
    {"index1", "F1", "I1", "r5"},
    {"", "F1", "F2", ""},
    {"I2 b", "I2", "ABCDEFGHI1", "7"},
    {"ABCDEFGHI1", "A1", "B1", "C1"},
    {"7", "D1", "E1", "G1"},
    {"A1", "H1", "J1", "K1"},
    {"B1", "", "", ""},
    {"C1", "", "", ""},
    {"D1", "", "", ""},
    {"E1", "", "", ""},
    {"G1", "", "", ""},
    {"H1", "", "", ""},
    {"J1", "", "", ""},
    {"K1", "I1", "I1", ""},
    {"F9000", "F1", "F9000", "F8999"},
    {"\xC3\x98"
     "4",
     "I3",
     "\xC3\x98"
     "4",
     ""},
    {"Z1", std::string("I2\0 9", 5), std::string("\0I1", 3), "I1 "},
    {"LONGER_ID_1", "", "", "LONGER_ID_2"},
    {"LONGER_ID_1", "", "", ""},
    {"LONGER_ID_2", "LONGER_ID_1", "LONGER_ID_2", "LONGER_ID_3"},
};

std::vector<std::uint32_t> file_order(std::size_t count) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t n = 0; n < count; ++n) order.push_back(n);
  return order;
}

// Everything the page takes from the links, for every record, and what a few texts name.
void expect_same_links(const RecordTable& table, const std::string& what) {
  const std::size_t count = table.size();
  // Children come in page order; reversed, so that it is not file order.
  std::vector<std::uint32_t> order = file_order(count);
  std::reverse(order.begin(), order.end());
  FamilyLinks numbered(table);
  numbered.order_children(order);
  const PathCap portable(VectorLevel::kPortable);
  FamilyLinks hashed(table);
  hashed.order_children(order);
  for (std::size_t n = 0; n < count; ++n) {
    const FamilyLinks::Family& a = numbered.family(n);
    const FamilyLinks::Family& b = hashed.family(n);
    EXPECT_EQ(a.father, b.father) << what << ": record " << n;
    EXPECT_EQ(a.mother, b.mother) << what << ": record " << n;
    EXPECT_EQ(a.spouse, b.spouse) << what << ": record " << n;
    const auto ca = numbered.children(n);
    const auto cb = hashed.children(n);
    EXPECT_EQ(std::vector<std::uint32_t>(ca.begin(), ca.end()),
              std::vector<std::uint32_t>(cb.begin(), cb.end()))
        << what << ": record " << n;
    EXPECT_EQ(numbered.anchor(n), hashed.anchor(n)) << what << ": record " << n;
    EXPECT_EQ(numbered.name(n), hashed.name(n)) << what << ": record " << n;
  }
  for (const char* text :
       {"I1",    "I2",         "I01", "I0",          "I4",          "I99",        "F1",
        "F9000", "F8999",      "r5",  "r9",          "index1",      "7",          "A1",
        "K1",    "ABCDEFGHI1", "",    "I1000000000", "LONGER_ID_1", "LONGER_ID_3"}) {
    EXPECT_EQ(numbered.find(text), hashed.find(text)) << what << ": " << text;
  }
}

TEST(FamilyLinks, NumberedIdentifiersFoundAsTheHashTableFindsThem) {
  std::vector<Linked> many;
  for (std::size_t i = 1; i <= 300; ++i) {
    many.push_back({"P" + std::to_string(i), "P" + std::to_string(i * 7 % 300 + 1),
                    "P" + std::to_string(i * 13 % 350 + 1), i % 5 == 0 ? "P1" : ""});
  }
  // Identifiers and links of twenty prefixes, more than either kind of array keeps.
  std::vector<Linked> prefixes;
  for (char c = 'A'; c < 'U'; ++c) {
    const std::string next(1, static_cast<char>(c + 1));
    prefixes.push_back({std::string(1, c) + "1", next + "1", next + "2", std::string(1, c) + "1"});
  }
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"identifiers of every form", linked_file(kMixed)},
      {"numbered, some links to no record", linked_file(many)},
      {"twenty prefixes", linked_file(prefixes)},
      {"generated", test::generated_file(200, 3)},
      {"none", "EOF\n"},
  };
  for (const auto& c : cases) {
    const test::ReadOutcome read = test::read(c.data);
    expect_same_links(read.table, c.what);
  }
}

TEST(FamilyLinks, WhatTheLinksOfMixedIdentifiersAre) {
  const std::string data = linked_file(kMixed);
  const test::ReadOutcome read = test::read(data);
  for (const VectorLevel level : {vector_level(), VectorLevel::kPortable}) {
    const PathCap cap(level);
    FamilyLinks links(read.table);
    links.order_children(file_order(read.table.size()));
    const auto family = [&links](std::size_t n) {
      const FamilyLinks::Family& f = links.family(n);
      return std::vector<std::uint32_t>{f.father, f.mother, f.spouse};
    };
    constexpr std::uint32_t kU = FamilyLinks::kUnknown;
    constexpr std::uint32_t kN = FamilyLinks::kNone;
    // Records are numbered from 0, anchors from 1 as the page counts: record 0 is the first I1.
    // The first I1 is linked to, and I01 is not I1.
    EXPECT_EQ(family(0), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(family(2), (std::vector<std::uint32_t>{kU, kU, 2}));
    EXPECT_EQ(family(4), (std::vector<std::uint32_t>{3, kN, 5}));
    // "I1 x" names I1; the page's own anchor is an identifier like any other.
    EXPECT_EQ(family(5), (std::vector<std::uint32_t>{0, 6, 7}));
    // "I2 b" is I2, so this record is linked by number.
    EXPECT_EQ(family(9), (std::vector<std::uint32_t>{1, 10, 11}));
    EXPECT_EQ(family(12), (std::vector<std::uint32_t>{18, 19, 20}));
    EXPECT_EQ(family(21), (std::vector<std::uint32_t>{6, 21, kU}));
    EXPECT_EQ(family(22), (std::vector<std::uint32_t>{2, 22, kN}));
    // A zero byte ends a link as a blank does.
    EXPECT_EQ(family(23), (std::vector<std::uint32_t>{1, kN, 0}));
    // Identifiers kept outside the table's slots: the first of two is linked to.
    EXPECT_EQ(family(24), (std::vector<std::uint32_t>{kN, kN, 26}));
    EXPECT_EQ(family(26), (std::vector<std::uint32_t>{24, 26, kU}));
    EXPECT_EQ(links.find("I4"), FamilyLinks::kNone);
    const struct {
      std::size_t n;
      const char* anchor;
    } anchors[] = {{0, "I1"},          {1, "I2"},           {3, "I01"},  {4, "r5_"},
                   {5, "r5"},          {7, "r8"},           {8, "r9"},   {9, "r10"},
                   {10, "ABCDEFGHI1"}, {11, "7"},           {19, "J1"},  {21, "F9000"},
                   {22, "r23"},        {24, "LONGER_ID_1"}, {25, "r26"}, {26, "LONGER_ID_2"}};
    for (const auto& a : anchors) EXPECT_EQ(links.anchor(a.n), a.anchor) << a.n;
    // A parent named twice has the child once.
    const auto children = links.children(0);
    EXPECT_EQ(std::vector<std::uint32_t>(children.begin(), children.end()),
              (std::vector<std::uint32_t>{3, 5, 7, 20}));
  }
}

}  // namespace
}  // namespace genlist
