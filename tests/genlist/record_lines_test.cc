// The text each stored line shows: the first program's clean-up of whole fixed-width cells, on
// every kind of line, and the shortcut for records without zero bytes.
#include "genlist/record_lines.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "genlist/record_table.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// The clean-up as the passes are defined over whole fixed-width cells, independent of how the
// table stores them: the oracle for the shown text.
void clean_cells(std::array<std::string, kKvrLineCount>& cell) {
  const KvrLine lf_pass[] = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                             KvrLine::kSurname, KvrLine::kBirthDate, KvrLine::kDeathDate};
  const KvrLine prefix_pass[] = {KvrLine::kId,       KvrLine::kFirstName, KvrLine::kMiddleName,
                                 KvrLine::kSex,      KvrLine::kSurname,   KvrLine::kBirthDate,
                                 KvrLine::kDeathDate};
  for (KvrLine f : lf_pass) {
    std::string& c = cell[static_cast<std::size_t>(f)];
    for (std::size_t p = 0; p < 99; ++p) {
      if (c[p] == '\n') c[p] = '\0';
    }
  }
  for (KvrLine f : prefix_pass) {
    std::string& c = cell[static_cast<std::size_t>(f)];
    for (std::size_t p = 4; p < 99; ++p) c[p - 4] = c[p];
  }
  std::string& id = cell[0];
  for (std::size_t p = 0; p < 99; ++p) {
    if (id[p] == ' ') id[p] = '\0';
  }
}

// A stored line as the fixed-width cell of the first program held it: its bytes, then zeros.
std::string cell_of(KvrLine f, std::string_view stored) {
  std::string cell(format(f).limit > 99 ? format(f).limit : 99, '\0');
  cell.replace(0, stored.size(), stored);
  return cell;
}

TEST(RecordLines, ShownAsTheWholeCellPassesLeaveIt) {
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string input = "REC\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      std::size_t len = rng() % (kKvrLines[f].limit + 4);
      for (std::size_t i = 0; i < len; ++i) input += "ab \r\0F"[rng() % 6];
      if (rng() % 8 != 0 || f + 1 == kKvrLineCount) input += '\n';
    }
    RecordTable table = test::read(input).table;
    ASSERT_EQ(table.size(), 1u);
    const RecordLines all = table.lines(0, kAllLines);
    std::array<std::string, kKvrLineCount> cells;
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      cells[f] = cell_of(static_cast<KvrLine>(f), all.line[f]);
    }
    const std::array<std::string, kKvrLineCount> stored = cells;
    clean_cells(cells);
    const RecordLines shown = table.lines(0);
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      if (!kKvrLines[f].shown) continue;
      const std::string& cell = cells[f];
      ASSERT_EQ(test::escape(shown.shown(static_cast<KvrLine>(f))),
                test::escape(cell.substr(0, cell.find('\0'))))
          << "round " << round << " field " << kKvrLines[f].name;
    }
    // The table itself is left as the reader filled it.
    const RecordLines again = table.lines(0, kAllLines);
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      ASSERT_EQ(cell_of(static_cast<KvrLine>(f), again.line[f]), stored[f]) << kKvrLines[f].name;
    }
  }
}

struct ShownCase {
  KvrLine field;
  std::string line;   // as the data file holds it, without its line feed
  std::string shown;  // the text up to the first zero byte after the clean-up
};

TEST(RecordLines, ShownText) {
  const std::string name52 = "FN: " + std::string(40, 'a') + "bcdefghi";
  const std::string long_id = "ID: I123 " + std::string(60, 'z');  // cut to 53 bytes
  const ShownCase cases[] = {
      {KvrLine::kId, "ID: I7", "I7"},
      {KvrLine::kId, "ID: I7 extra words", "I7"},
      {KvrLine::kId, "ID:  I7", ""},
      {KvrLine::kId, "ID: I7\r", "I7\r"},
      {KvrLine::kId, long_id, "I123"},
      {KvrLine::kFirstName, "FN: Anna Lena", "Anna Lena"},
      {KvrLine::kFirstName, "FN: Anna\r", "Anna\r"},
      {KvrLine::kFirstName, name52, std::string(40, 'a') + "bcdefghi"},
      {KvrLine::kMiddleName, "", ""},
      {KvrLine::kMiddleName, "MN: ", ""},
      {KvrLine::kSurname, "abc", ""},
      {KvrLine::kSurname, "abcde", "e"},
      {KvrLine::kBirthDate, "BD: 1 JAN 1900", "1 JAN 1900"},
      {KvrLine::kDeathDate, "DD: ", ""},
      {KvrLine::kFirstName, "F\0N: Bob"s, " Bob"},  // a zero byte in the prefix goes with it
      {KvrLine::kFirstName, "FN: A\0Bob"s, "A"},
      {KvrLine::kSex, "SX: F", "F\n"},
      {KvrLine::kSex, "SX: ", "\n"},  // a line feed comes first: no picture
      {KvrLine::kSex, "SX:", ""},
      // Lines the listing does not show, as the linked page does: a place like a name, and a
      // link, which names an individual, like the identifier.
      {KvrLine::kBirthPlace, "BP: Ribe, Danmark", "Ribe, Danmark"},
      {KvrLine::kDeathPlace, "DP: Ribe\0x"s, "Ribe"},
      {KvrLine::kFather, "FA: I7 (adopted)", "I7"},
      {KvrLine::kMother, "MO: I2\0 9"s, "I2"},
      {KvrLine::kSpouse, "SP: ", ""},
      {KvrLine::kSpouse, "SP:", ""},
  };
  for (const ShownCase& c : cases) {
    auto fields = test::field_lines({"I1", "A", "B", "C", "F", "", ""});
    fields[static_cast<std::size_t>(c.field)] = c.line;
    const std::string input = test::block(fields) + "EOF\n";  // the table refers to it
    RecordTable table = test::read(input).table;
    EXPECT_EQ(test::escape(table.shown(0, c.field)), test::escape(c.shown))
        << format(c.field).name << " " << test::escape(c.line);
    EXPECT_EQ(test::escape(shown_text(c.field, table.stored(0, c.field))), test::escape(c.shown))
        << format(c.field).name << " " << test::escape(c.line);
  }
}

// Records without zero bytes in their shown lines are shown without searching them for one: the
// same texts as the search gives, on records of random lines with and without zero bytes, cut
// lines and lines shorter than their prefix.
TEST(RecordLines, WithoutZeroBytesAsTheSearchFindsThem) {
  std::mt19937 rng(5);
  std::size_t without_zero = 0;  // records that took the shortcut
  for (int round = 0; round < 4000; ++round) {
    // Half the records without zero bytes, so that most of their fields take the shortcut.
    const std::string_view bytes = round % 2 == 0 ? std::string_view("ab \r\0F\n", 7) : "ab \rF";
    std::string input = "REC\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      const std::size_t len = rng() % (kKvrLines[f].limit + 4);
      for (std::size_t i = 0; i < len; ++i) input += bytes[rng() % bytes.size()];
      if (rng() % 8 != 0 || f + 1 == kKvrLineCount) input += '\n';
    }
    const RecordTable table = test::read(input).table;
    for (std::size_t n = 0; n < table.size(); ++n) {
      // The shown lines where the table keeps their places, and the places behind their dates.
      for (const LineSet wanted :
           {kShownLines, kShownLines | LineSet{KvrLine::kBirthPlace, KvrLine::kDeathPlace}}) {
        const RecordLines r = table.lines(n, wanted);
        if (!r.may_hold_zero) ++without_zero;
        for (std::size_t f = 0; f < kKvrLineCount; ++f) {
          const auto line = static_cast<KvrLine>(f);
          ASSERT_EQ(test::escape(r.shown(line)), test::escape(shown_text(line, r.stored(line))))
              << "round " << round << " record " << n << " field " << format(line).name;
        }
      }
    }
  }
  EXPECT_GT(without_zero, 500u);
}

TEST(LineSet, WhatASetHolds) {
  constexpr LineSet names = {KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname};
  EXPECT_TRUE(names.has(KvrLine::kMiddleName));
  EXPECT_FALSE(names.has(KvrLine::kId));
  EXPECT_TRUE(names.within(kShownLines));
  EXPECT_FALSE((names | LineSet{KvrLine::kBirthPlace}).within(kShownLines));
  EXPECT_TRUE(LineSet{KvrLine::kBirthPlace}.meets(kAllLines));
  EXPECT_FALSE(names.meets(LineSet{KvrLine::kId, KvrLine::kSex}));
  EXPECT_TRUE(LineSet::range(KvrLine::kSurname, KvrLine::kBirthDate)
                  .within({KvrLine::kSurname, KvrLine::kSex, KvrLine::kBirthDate}));
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    EXPECT_EQ(kShownLines.has(static_cast<KvrLine>(f)), kKvrLines[f].shown) << f;
    EXPECT_TRUE(kAllLines.has(static_cast<KvrLine>(f))) << f;
  }
}

}  // namespace
}  // namespace genlist
