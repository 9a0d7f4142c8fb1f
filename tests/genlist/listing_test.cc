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
void clean_cells(std::array<std::string, kFieldCount>& cell) {
  const Field lf_pass[] = {Field::idnum,   Field::firstname,  Field::middlename,
                           Field::surname, Field::birth_date, Field::death_date};
  const Field prefix_pass[] = {Field::idnum,   Field::firstname,  Field::middlename, Field::sex,
                               Field::surname, Field::birth_date, Field::death_date};
  for (Field f : lf_pass) {
    std::string& c = cell[static_cast<std::size_t>(f)];
    for (std::size_t p = 0; p < 99; ++p) {
      if (c[p] == '\n') c[p] = '\0';
    }
  }
  for (Field f : prefix_pass) {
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
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      std::size_t len = rng() % (kFields[f].limit + 4);
      for (std::size_t i = 0; i < len; ++i) input += "ab \r\0F"[rng() % 6];
      if (rng() % 8 != 0 || f + 1 == kFieldCount) input += '\n';
    }
    RecordTable table = test::read(input).table;
    ASSERT_EQ(table.num_of_entries(), 1u);
    std::array<std::string, kFieldCount> cells;
    for (std::size_t f = 0; f < kFieldCount; ++f)
      cells[f] = table.slot_bytes(static_cast<Field>(f), 1);
    const std::array<std::string, kFieldCount> stored = cells;
    clean_cells(cells);
    const CleanRecord shown = clean_i_fields(table, 1);
    for (Field f : kShown) {
      const std::string& cell = cells[static_cast<std::size_t>(f)];
      ASSERT_EQ(test::escape(shown[f]), test::escape(cell.substr(0, cell.find('\0'))))
          << "round " << round << " field " << info(f).name;
    }
    // The table itself is left as the reader filled it.
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      ASSERT_EQ(table.slot_bytes(static_cast<Field>(f), 1), stored[f]) << kFields[f].name;
    }
  }
}

struct ShownCase {
  Field field;
  std::string line;   // as the data file holds it, without its line feed
  std::string shown;  // the text up to the first zero byte after the clean-up
};

TEST(CleanIFields, ShownText) {
  const std::string name52 = "FN: " + std::string(40, 'a') + "bcdefghi";
  const std::string long_id = "ID: I123 " + std::string(60, 'z');  // cut to 53 bytes
  const ShownCase cases[] = {
      {Field::idnum, "ID: I7", "I7"},
      {Field::idnum, "ID: I7 extra words", "I7"},
      {Field::idnum, "ID:  I7", ""},
      {Field::idnum, "ID: I7\r", "I7\r"},
      {Field::idnum, long_id, "I123"},
      {Field::firstname, "FN: Anna Lena", "Anna Lena"},
      {Field::firstname, "FN: Anna\r", "Anna\r"},
      {Field::firstname, name52, std::string(40, 'a') + "bcdefghi"},
      {Field::middlename, "", ""},
      {Field::middlename, "MN: ", ""},
      {Field::surname, "abc", ""},
      {Field::surname, "abcde", "e"},
      {Field::birth_date, "BD: 1 JAN 1900", "1 JAN 1900"},
      {Field::death_date, "DD: ", ""},
      {Field::firstname, "F\0N: Bob"s, " Bob"},  // a zero byte in the prefix goes with it
      {Field::firstname, "FN: A\0Bob"s, "A"},
      {Field::sex, "SX: F", "F\n"},
      {Field::sex, "SX: ", "\n"},  // a line feed comes first: no picture
      {Field::sex, "SX:", ""},
  };
  for (const ShownCase& c : cases) {
    auto fields = test::field_lines({"I1", "A", "B", "C", "F", "", ""});
    fields[static_cast<std::size_t>(c.field)] = c.line;
    const std::string input = test::block(fields) + "EOF\n";  // the table refers to it
    RecordTable table = test::read(input).table;
    EXPECT_EQ(test::escape(clean_i_fields(table, 1)[c.field]), test::escape(c.shown))
        << info(c.field).name << " " << test::escape(c.line);
  }
}

}  // namespace
}  // namespace genlist
