// The names identifiers with blanks are written as: each takes the first of its name, name_2,
// name_3, ... that no identifier spelt so and no name given before holds, whatever the order.
#include "import/written_ids.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "import/gedcom_index.h"

namespace genlist::import {
namespace {

// The names the identifiers get, counted from 2 afresh for each one: the plain rule, to compare.
std::vector<std::string> counted_afresh(const std::vector<std::string>& xrefs) {
  std::set<std::string> taken;
  for (const std::string& x : xrefs) {
    if (!needs_rewrite(x)) taken.insert(x);
  }
  std::map<std::string, std::string> given;
  std::set<std::string> made;
  std::vector<std::string> names;
  for (const std::string& x : xrefs) {
    if (!needs_rewrite(x)) {
      names.push_back(x);
      continue;
    }
    auto it = given.find(x);
    if (it == given.end()) {
      const std::string plain = rewritten(x);
      std::string name = plain;
      for (std::size_t k = 2; taken.count(name) != 0 || made.count(name) != 0; ++k) {
        name = plain + "_" + std::to_string(k);
      }
      made.insert(name);
      it = given.emplace(x, name).first;
    }
    names.push_back(it->second);
  }
  return names;
}

// The names WrittenIds gives individuals with these identifiers, in this order, and the number
// of renames it warned about (in `renamed`); every table has an identifier to rewrite.
std::vector<std::string> written(const std::vector<std::string>& xrefs, std::size_t& renamed) {
  std::string text = "0 HEAD\n1 CHAR UTF-8\n";
  for (const std::string& x : xrefs) text += "0 @" + x + "@ INDI\n";
  text += "0 TRLR\n";
  std::string messages;
  Diagnostics diag("genlist-import", &messages);
  GedcomIndex index;
  std::vector<std::string> names;
  renamed = 0;
  if (!build_index(text, "t.ged", diag, index)) return names;
  const std::size_t before = diag.warnings();
  const WrittenIds ids(index, "t.ged", diag);
  for (std::size_t i = 0; i < index.individuals.size(); ++i) {
    EXPECT_EQ(index.xref_of(index.individuals[i]), xrefs[i]);
    names.emplace_back(ids.of(i));
  }
  // One warning a rename, then one that sums up.
  const std::size_t after = diag.warnings();
  renamed = after == before ? 0 : after - before - 1;
  return names;
}

// The renames the names show: of identifiers to rewrite, each one's first record where its name
// is not its plain name.
std::size_t renames_in(const std::vector<std::string>& xrefs,
                       const std::vector<std::string>& names) {
  std::size_t n = 0;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < xrefs.size(); ++i) {
    if (needs_rewrite(xrefs[i]) && seen.insert(xrefs[i]).second && names[i] != rewritten(xrefs[i]))
      ++n;
  }
  return n;
}

TEST(WrittenIds, NumbersSkipNamesTakenOrMade) {
  struct Case {
    const char* name;
    std::vector<std::string> xrefs, names;
  };
  const Case kCases[] = {
      {"numbered in file order, spelt names kept",
       {"A B", "A\tB", "A_B",
        "A\x01"
        "B"},
       {"A_B_2", "A_B_3", "A_B", "A_B_4"}},
      {"a name spelt with a number is passed, wherever it stands",
       {"A ", "A\t", "A__3", "A\x1F", "A__2"},
       {"A_", "A__4", "A__3", "A__5", "A__2"}},
      {"a name made with a number is the plain name of a later one",
       {"I 1", "I\t1", "I 1 2", "I\t1\t2",
        "I\x02"
        "1"},
       {"I_1", "I_1_2", "I_1_2_2", "I_1_2_3", "I_1_3"}},
      {"a later one's plain name made first with a number",
       {"I 1 2", "I 1", "I\t1",
        "I\x03"
        "1"},
       {"I_1_2", "I_1", "I_1_3", "I_1_4"}},
      {"a repeated identifier keeps its first name",
       {"A B", "A\tB", "A B", "A\tB", "A\vB"},
       {"A_B", "A_B_2", "A_B", "A_B_2", "A_B_3"}},
      {"numbers past 9, and one spelt with a leading zero is no number",
       {"Z ", "Z\x01", "Z\x02", "Z\x03", "Z\x04", "Z\x05", "Z\x06", "Z\x07", "Z\x08", "Z\t",
        "Z\x0E", "Z\v", "Z__02", "Z__11"},
       {"Z_", "Z__2", "Z__3", "Z__4", "Z__5", "Z__6", "Z__7", "Z__8", "Z__9", "Z__10", "Z__12",
        "Z__13", "Z__02", "Z__11"}},
  };
  for (const Case& c : kCases) {
    std::size_t renamed = 0;
    const std::vector<std::string> got = written(c.xrefs, renamed);
    EXPECT_EQ(got, c.names) << c.name;
    EXPECT_EQ(counted_afresh(c.xrefs), c.names) << c.name;
    EXPECT_EQ(renamed, renames_in(c.xrefs, c.names)) << c.name;
  }
}

// Tables of short identifiers from a few characters, so that spelt names, plain names and made
// ones meet in every order: the names are those counting afresh from 2 gives.
TEST(WrittenIds, NumberingGoesOnAsCountingAfresh) {
  static const std::string kPieces[] = {"_", " ", "\t", "\x01", "2", "3", "_2", " 2", "\t3", "1"};
  std::mt19937 rng(20270105);
  for (int table = 0; table < 300; ++table) {
    std::vector<std::string> xrefs;
    const std::size_t count = 5 + rng() % 60;
    const std::size_t pieces = 1 + rng() % 4;
    for (std::size_t i = 0; i < count; ++i) {
      std::string x = rng() % 3 == 0 ? "B" : "A";
      const std::size_t length = 1 + rng() % pieces;
      for (std::size_t p = 0; p < length; ++p) x += kPieces[rng() % std::size(kPieces)];
      xrefs.push_back(x);
    }
    std::size_t renamed = 0;
    const std::vector<std::string> want = counted_afresh(xrefs);
    ASSERT_EQ(written(xrefs, renamed), want) << "table " << table;
    EXPECT_EQ(renamed, renames_in(xrefs, want)) << "table " << table;
  }
}

}  // namespace
}  // namespace genlist::import
