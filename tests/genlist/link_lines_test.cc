// Finding the link lines from the death place on and the places behind their dates, against
// reading the record anew, on files whose lines are whole, cut, hold zero bytes or end the
// input.
#include "genlist/link_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

// A file of three records whose middle one has `change` done to its field lines, so that the
// record before it, it and the one after are each looked at.
std::string three_records(void (*change)(std::array<std::string, kKvrLineCount>&),
                          std::string_view tail = "EOF\n") {
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    // These texts follow the numbers in `i`: the middle record is I2, with Ann Berg's names and
    // the dates 1900 and 1980, as in its neighbours.
    std::array<std::string, kKvrLineCount> lines =
        test::field_lines({"I" + std::to_string(i), "Ann", "", "Berg", "F", "1900", "1980"});
    lines[static_cast<std::size_t>(KvrLine::kDeathPlace)] += "Ribe";
    // The father differs in each record: I2, I3 and I4 for records 1 to 3. A father line taken
    // from a neighbouring record therefore shows up as a mismatch, which the mother and spouse
    // lines, alike in all three, would not reveal.
    lines[static_cast<std::size_t>(KvrLine::kFather)] += "I" + std::to_string(i + 1);
    lines[static_cast<std::size_t>(KvrLine::kMother)] += "I9";
    lines[static_cast<std::size_t>(KvrLine::kSpouse)] += "I1 x";
    // Runs after the texts are filled in, so a change can lengthen what is there (a death place
    // becomes "Ribe" and 200 more bytes) or replace the whole line, label included, as the spouse
    // case does.
    if (i == 2) change(lines);
    out += test::block(lines);
  }
  // An empty tail makes the input stop right behind the third record, with no EOF line.
  return out + std::string(tail);
}

// Gives a reference into the caller's array, so that the changes below edit the record's line in
// place.
std::string& line(std::array<std::string, kKvrLineCount>& lines, KvrLine f) {
  return lines[static_cast<std::size_t>(f)];
}

TEST(LinkLines, SameAsReadAnew) {
  // Unchanged records for the case that cuts off the last 20 bytes: the 4 of "EOF\n" and 16 of the
  // third record.
  const std::string whole = three_records([](auto&) {});
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"whole lines", three_records([](auto&) {})},
      {"a note longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kNote) += std::string(400, 'n'); })},
      {"a note exactly as long as its read keeps",
       three_records([](auto& l) { line(l, KvrLine::kNote) += std::string(148, 'n'); })},
      {"a note one byte longer",
       three_records([](auto& l) { line(l, KvrLine::kNote) += std::string(149, 'n'); })},
      {"a father line a few bytes longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kFather) += std::string(16, 'f'); })},
      {"a father line longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kFather) += std::string(30, 'f'); })},
      {"a spouse line exactly as long as its read keeps",
       three_records([](auto& l) { line(l, KvrLine::kSpouse) = "SP: I1234567890123"; })},
      {"a death place longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kDeathPlace) += std::string(200, 'p'); })},
      {"a death date longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kDeathDate) += std::string(80, 'd'); })},
      {"zero bytes in the links",
       three_records([](auto& l) { line(l, KvrLine::kMother) += std::string("\0I3", 3); })},
      {"a birth place longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kBirthPlace) += std::string(100, 'b'); })},
      {"a birth place exactly as long as its read keeps",
       three_records([](auto& l) { line(l, KvrLine::kBirthPlace) += std::string(88, 'b'); })},
      {"a birth place one byte longer",
       three_records([](auto& l) { line(l, KvrLine::kBirthPlace) += std::string(89, 'b'); })},
      {"a birth date longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kBirthDate) += std::string(60, 'd'); })},
      {"zero bytes in the places", three_records([](auto& l) {
         // The explicit length keeps the bytes from the zero on; built from the literal alone, the
         // string would end at "a".
         line(l, KvrLine::kBirthPlace) += std::string("a\0b", 3);
         line(l, KvrLine::kDeathPlace) += std::string("\0", 1);
       })},
      {"a long first name",
       three_records([](auto& l) { line(l, KvrLine::kFirstName) += std::string(90, 'a'); })},
      {"the input ends in the last record's links", whole.substr(0, whole.size() - 20)},
      {"no end of data", three_records([](auto&) {}, "")},
      {"generated", test::generated_file(300, 7)},
  };
  for (const auto& c : cases) {
    const test::ReadOutcome read = test::read(c.data);
    // Without a record the loop would compare only positions 0 and 1, and the case would pass
    // having checked nothing.
    ASSERT_GT(read.table.num_of_entries(), 0u) << c.what;
    // Records count from 1, so three records give n from 0 to 4. The first and last lie outside
    // the table, and both ways must agree there too.
    for (std::size_t n = 0; n <= read.table.num_of_entries() + 1; ++n) {
      const auto fast = stored_links(read.table, n);
      const auto slow = stored_links_read_anew(read.table, n);
      for (std::size_t k = 0; k < fast.size(); ++k) {
        EXPECT_EQ(fast[k], slow[k]) << c.what << ", record " << n << ", link " << k;
      }
      const EntryLines entry = entry_lines(read.table, n);
      EXPECT_EQ(entry.shown.slot, read.table.shown(n).slot) << c.what << ", record " << n;
      // The place is asked for by the date line before it, so an overlong date also tests where
      // the place's line is taken to begin.
      EXPECT_EQ(entry.birth_place, read.table.stored_after(n, KvrLine::kBirthDate))
          << c.what << ", record " << n;
      EXPECT_EQ(entry.death_place, read.table.stored_after(n, KvrLine::kDeathDate))
          << c.what << ", record " << n;
    }
  }
}

// The slow twin gives what the table stores for each link line, so the comparison above says
// that the quick one does too.
TEST(LinkLines, ReadAnewIsWhatTheTableStores) {
  // Kept in a variable of its own because the table's records point into it.
  const std::string data = three_records([](auto&) {});
  const test::ReadOutcome read = test::read(data);
  ASSERT_EQ(read.table.num_of_entries(), 3u);
  const auto links = stored_links_read_anew(read.table, 2);
  // Record 2 names I3, its own number plus one. The label and the line feed belong to the stored
  // text.
  EXPECT_EQ(links[0], "FA: I3\n");
  EXPECT_EQ(links[1], "MO: I9\n");
  EXPECT_EQ(links[2], "SP: I1 x\n");
  for (std::size_t k = 0; k < links.size(); ++k) {
    // Ties each index to its entry in `kLinkLines`, while the literals above fix the order as
    // father, mother, spouse.
    EXPECT_EQ(links[k], read.table.stored(kLinkLines[k], 2)) << k;
  }
}

}  // namespace
}  // namespace genlist
