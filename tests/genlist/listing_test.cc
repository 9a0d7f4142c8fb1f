// The clean-up of shown fields and the page written from the record table.
#include "genlist/listing.h"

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

TEST(CleanIFields, MatchesTheWholeCellPasses) {
  std::mt19937 rng(11);
  for (int round = 0; round < 3000; ++round) {
    std::string input = "REC\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      std::size_t len = rng() % (kKvrLines[f].limit + 4);
      for (std::size_t i = 0; i < len; ++i) input += "ab \r\0F"[rng() % 6];
      if (rng() % 8 != 0 || f + 1 == kKvrLineCount) input += '\n';
    }
    RecordTable table = test::read(input).table;
    ASSERT_EQ(table.num_of_entries(), 1u);
    std::array<std::string, kKvrLineCount> cells;
    for (std::size_t f = 0; f < kKvrLineCount; ++f)
      cells[f] = table.slot_bytes(static_cast<KvrLine>(f), 1);
    const std::array<std::string, kKvrLineCount> stored = cells;
    clean_cells(cells);
    const CleanRecord shown = clean_i_fields(table, 1);
    for (KvrLine f : kShown) {
      const std::string& cell = cells[static_cast<std::size_t>(f)];
      ASSERT_EQ(test::escape(shown[f]), test::escape(cell.substr(0, cell.find('\0'))))
          << "round " << round << " field " << format(f).name;
    }
    // The table itself is left as the reader filled it.
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      ASSERT_EQ(table.slot_bytes(static_cast<KvrLine>(f), 1), stored[f]) << kKvrLines[f].name;
    }
  }
}

struct ShownCase {
  KvrLine field;
  std::string line;   // as the data file holds it, without its line feed
  std::string shown;  // the text up to the first zero byte after the clean-up
};

TEST(CleanIFields, ShownText) {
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
  };
  for (const ShownCase& c : cases) {
    auto fields = test::field_lines({"I1", "A", "B", "C", "F", "", ""});
    fields[static_cast<std::size_t>(c.field)] = c.line;
    const std::string input = test::block(fields) + "EOF\n";  // the table refers to it
    RecordTable table = test::read(input).table;
    EXPECT_EQ(test::escape(clean_i_fields(table, 1)[c.field]), test::escape(c.shown))
        << format(c.field).name << " " << test::escape(c.line);
  }
}

}  // namespace
}  // namespace genlist
