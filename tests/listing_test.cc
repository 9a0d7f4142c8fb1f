// The clean-up of shown fields and the page written from the record table.
#include "listing.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "io.h"
#include "reader.h"
#include "record_table.h"
#include "run.h"
#include "test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// The clean-up as the passes are defined over whole fixed-width cells, independent of how the
// table stores them: the oracle for clean_i_fields.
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
    RecordTable table;
    table.begin_record();
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      std::size_t len = rng() % kFields[f].limit;
      std::string bytes;
      for (std::size_t i = 0; i < len; ++i) bytes += "ab \n\r\0F"[rng() % 7];
      table.store(static_cast<Field>(f), bytes);
    }
    std::array<std::string, kFieldCount> cells;
    for (std::size_t f = 0; f < kFieldCount; ++f)
      cells[f] = table.slot_bytes(static_cast<Field>(f), 1);
    clean_cells(cells);
    clean_i_fields(table, 1);
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      ASSERT_EQ(test::escape(table.slot_bytes(static_cast<Field>(f), 1)), test::escape(cells[f]))
          << "round " << round << " field " << kFields[f].name;
    }
  }
}

struct ShownCase {
  Field field;
  std::string line;   // as stored by the reader
  std::string shown;  // the text up to the first zero byte after the clean-up
};

TEST(CleanIFields, ShownText) {
  const std::string name52 = "FN: " + std::string(40, 'a') + "bcdefghi";
  const std::string split_id = "ID: I123 " + std::string(44, 'z');  // 53 bytes, no line feed
  const ShownCase cases[] = {
      {Field::idnum, "ID: I7\n", "I7"},
      {Field::idnum, "ID: I7 extra words\n", "I7"},
      {Field::idnum, "ID:  I7\n", ""},
      {Field::idnum, "ID: I7\r\n", "I7\r"},
      {Field::idnum, split_id, "I123"},
      {Field::firstname, "FN: Anna Lena\n", "Anna Lena"},
      {Field::firstname, "FN: Anna\r\n", "Anna\r"},
      {Field::firstname, name52 + "\n", std::string(40, 'a') + "bcdefghi"},
      {Field::middlename, "\n", ""},
      {Field::middlename, "MN: \n", ""},
      {Field::surname, "abc\n", ""},
      {Field::surname, "abcde", "e"},
      {Field::birth_date, "BD: 1 JAN 1900\n", "1 JAN 1900"},
      {Field::death_date, "DD: \n", ""},
      {Field::death_date, "", ""},
      {Field::firstname, "F\0N: Bob\n"s, " Bob"},  // a zero byte in the prefix goes with it
      {Field::firstname, "FN: A\0Bob\n"s, "A"},
      {Field::sex, "SX: F\n", "F\n"},
      {Field::sex, "SX: \n", "\n"},  // a line feed comes first: no picture
      {Field::sex, "SX:\n", ""},
  };
  for (const ShownCase& c : cases) {
    RecordTable table;
    table.begin_record();
    table.store(c.field, c.line);
    clean_i_fields(table, 1);
    std::string cell = table.slot_bytes(c.field, 1);
    EXPECT_EQ(test::escape(cell.substr(0, cell.find('\0'))), test::escape(c.shown))
        << info(c.field).name << " " << test::escape(c.line);
  }
}

const char kHeader[] = "<html>\n<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n";

struct PageCase {
  const char* name;
  std::vector<test::Person> people;
  std::string entries;  // the page between its header and its footer
};

TEST(WriteIData, Pages) {
  const PageCase cases[] = {
      {"no records", {}, ""},
      {"one man",
       {{"I7", "John", "Henry", "Smith", "M", "1 JAN 1900", "2 FEB 1980"}},
       "Individual: I7 <br />\n"
       "<img src='male.gif' /> John Henry Smith (1 JAN 1900 - 2 FEB 1980)<br />\n<br />\n"},
      {"woman, empty middle name and dates",
       {{"I8", "Åsa", "", "Öberg", "F", "", ""}},
       "Individual: I8 <br />\n<img src='female.gif' /> Åsa  Öberg ( - )<br />\n<br />\n"},
      {"lower case and unknown sex give no picture",
       {{"I1", "A", "B", "C", "f", "", ""},
        {"I2", "D", "E", "F", "m", "", ""},
        {"I3", "G", "H", "I", "U", "", ""},
        {"I4", "J", "K", "L", "", "", ""}},
       "Individual: I1 <br />\nA B C ( - )<br />\n<br />\n"
       "Individual: I2 <br />\nD E F ( - )<br />\n<br />\n"
       "Individual: I3 <br />\nG H I ( - )<br />\n<br />\n"
       "Individual: I4 <br />\nJ K L ( - )<br />\n<br />\n"},
      {"identifier cut at its first blank, or empty",
       {{"I9 (adopted)", "A", "B", "C", "Female", "", ""}, {" I10", "D", "E", "F", "Male", "", ""}},
       "Individual: I9 <br />\n<img src='female.gif' /> A B C ( - )<br />\n<br />\n"
       "Individual:  <br />\n<img src='male.gif' /> D E F ( - )<br />\n<br />\n"},
      {"mark-up and character references pass through",
       {{"I5", "<b>Jo</b>", "&amp;", "O'Neil \"Jr\"", "M", "<i>abt</i> 1850", "&lt;1900"}},
       "Individual: I5 <br />\n<img src='male.gif' /> <b>Jo</b> &amp; O'Neil \"Jr\" (<i>abt</i> "
       "1850 - &lt;1900)<br />\n<br />\n"},
  };
  for (const PageCase& c : cases) {
    RunResult r = run_in_memory(test::data_file(c.people));
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.page, kHeader + c.entries + "</body></html>") << c.name;
  }
}

}  // namespace
}  // namespace genlist
