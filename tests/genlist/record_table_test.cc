// The record table gives back each line's bytes exactly, as a zero-filled fixed-width cell held
// them after the reader's line read, whatever the lines were; and the lines it finds from where
// the record lies are the lines read anew.
#include "genlist/record_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// A line's stored bytes and the zeros after them, as the first program's cell held them.
std::string cell(const RecordTable& table, std::size_t n, KvrLine f) {
  std::string c(format(f).limit > 99 ? format(f).limit : 99, '\0');
  const std::string_view s = table.stored(n, f);
  c.replace(0, s.size(), s);
  return c;
}

TEST(RecordTable, LinesReadAsZeroFilledCells) {
  auto fields = test::field_lines({"I1", "A\0b"s, "", "Berg\r", "F", "", ""});
  fields[7] = std::string(160, 'n');  // a birth note cut to 153 bytes
  const std::string input = test::block(fields) + "REC\nID: I2\nFN: Ole";
  RecordTable table = test::read(input).table;
  ASSERT_EQ(table.size(), 2u);

  EXPECT_EQ(cell(table, 0, KvrLine::kId), "ID: I1\n" + std::string(92, '\0'));
  EXPECT_EQ(cell(table, 0, KvrLine::kFirstName), "FN: A\0b\n"s + std::string(91, '\0'));
  EXPECT_EQ(cell(table, 0, KvrLine::kSurname), "SN: Berg\r\n" + std::string(89, '\0'));
  EXPECT_EQ(cell(table, 0, KvrLine::kBirthNote), std::string(153, 'n') + '\0');
  EXPECT_EQ(cell(table, 0, KvrLine::kDeathDate), "DD: \n" + std::string(94, '\0'));
  EXPECT_EQ(cell(table, 0, KvrLine::kSpouse), "SP: \n" + std::string(94, '\0'));
  // A record cut short keeps what it has; the rest of its lines and the lines past the last
  // record are all zero.
  EXPECT_EQ(cell(table, 1, KvrLine::kFirstName), "FN: Ole" + std::string(92, '\0'));
  EXPECT_EQ(cell(table, 1, KvrLine::kMiddleName), std::string(99, '\0'));
  EXPECT_EQ(cell(table, 2, KvrLine::kId), std::string(99, '\0'));
}

TEST(RecordTable, ManyRecordsKeepTheirBytes) {
  // Lines of random bytes and lengths, cut lines among them, so that both the usual records and
  // those whose lines had to be cut are found again.
  std::mt19937 rng(7);
  const std::size_t count = 20000;
  std::vector<std::array<std::string, kKvrLineCount>> expected(count);
  std::string input;
  for (auto& rec : expected) {
    input += "REC\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      const std::size_t limit = kKvrLines[f].limit;
      const std::size_t len = rng() % 50 == 0 ? limit + rng() % 40 : rng() % (limit - 1);
      std::string line;
      for (std::size_t i = 0; i < len; ++i) line += "ab \r\0F\xc3\xa5"[rng() % 8];
      input += line + "\n";
      rec[f] = line.size() <= limit - 2 ? line + "\n" : line.substr(0, limit - 1);
    }
    input += "END\n";
  }
  input += "EOF\n";
  RecordTable table = test::read(input).table;
  ASSERT_EQ(table.size(), count);
  for (std::size_t n = 0; n < count; ++n) {
    const RecordLines shown = table.lines(n);
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      const auto line = static_cast<KvrLine>(f);
      ASSERT_EQ(test::escape(table.stored(n, line)), test::escape(expected[n][f]))
          << "record " << n << " field " << kKvrLines[f].name;
      if (kKvrLines[f].shown) {
        ASSERT_EQ(test::escape(shown.stored(line)), test::escape(expected[n][f]))
            << "shown line of record " << n << " field " << kKvrLines[f].name;
      }
    }
  }
}

// A file of three records whose middle one has `change` done to its field lines, so that the
// record before it, it and the one after are each looked at.
std::string three_records(void (*change)(std::array<std::string, kKvrLineCount>&),
                          std::string_view tail = "EOF\n") {
  std::string out;
  for (int i = 1; i <= 3; ++i) {
    std::array<std::string, kKvrLineCount> lines =
        test::field_lines({"I" + std::to_string(i), "Ann", "", "Berg", "F", "1900", "1980"});
    lines[static_cast<std::size_t>(KvrLine::kDeathPlace)] += "Ribe";
    lines[static_cast<std::size_t>(KvrLine::kFather)] += "I" + std::to_string(i + 1);
    lines[static_cast<std::size_t>(KvrLine::kMother)] += "I9";
    lines[static_cast<std::size_t>(KvrLine::kSpouse)] += "I1 x";
    if (i == 2) change(lines);
    out += test::block(lines);
  }
  return out + std::string(tail);
}

std::string& line(std::array<std::string, kKvrLineCount>& lines, KvrLine f) {
  return lines[static_cast<std::size_t>(f)];
}

// The places behind their dates and the lines after the death place, found by their line feeds,
// against every record read anew (the portable twin), for the sets of lines the pages ask for.
TEST(RecordTable, LinesFoundAsReadAnew) {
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
      {"a birth note longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kBirthNote) += std::string(300, 'n'); })},
      {"a birth note exactly as long as its read keeps", three_records([](auto& l) {
         line(l, KvrLine::kBirthNote) += std::string(format(KvrLine::kBirthNote).limit - 5, 'n');
       })},
      {"a birth note one byte longer", three_records([](auto& l) {
         line(l, KvrLine::kBirthNote) += std::string(format(KvrLine::kBirthNote).limit - 4, 'n');
       })},
      {"a birth date longer than its read",
       three_records([](auto& l) { line(l, KvrLine::kBirthDate) += std::string(60, 'd'); })},
      {"zero bytes in the places", three_records([](auto& l) {
         line(l, KvrLine::kBirthPlace) += std::string("a\0b", 3);
         line(l, KvrLine::kDeathPlace) += std::string("\0", 1);
       })},
      {"a long first name",
       three_records([](auto& l) { line(l, KvrLine::kFirstName) += std::string(90, 'a'); })},
      {"the input ends in the last record's links", whole.substr(0, whole.size() - 20)},
      {"no end of data", three_records([](auto&) {}, "")},
      {"generated", test::generated_file(300, 7)},
  };
  const LineSet kLinks = {KvrLine::kFather, KvrLine::kMother, KvrLine::kSpouse};
  const LineSet sets[] = {
      kShownLines,
      {KvrLine::kBirthPlace},
      {KvrLine::kFirstName, KvrLine::kSex, KvrLine::kBirthDate, KvrLine::kBirthPlace,
       KvrLine::kDeathDate, KvrLine::kDeathPlace},
      kLinks,
      kShownLines | kLinks,
      {KvrLine::kNote},
      {KvrLine::kBirthNote},
      {KvrLine::kBirthNote, KvrLine::kDeathNote, KvrLine::kOccupation},
      kAllLines,
  };
  for (const auto& c : cases) {
    const test::ReadOutcome read = test::read(c.data);
    ASSERT_GT(read.table.size(), 0u) << c.what;
    for (std::size_t n = 0; n <= read.table.size(); ++n) {
      for (std::size_t s = 0; s < std::size(sets); ++s) {
        const RecordLines fast = read.table.lines(n, sets[s]);
        RecordLines anew;
        {
          const PathCap portable(VectorLevel::kPortable);
          anew = read.table.lines(n, sets[s]);
        }
        for (std::size_t f = 0; f < kKvrLineCount; ++f) {
          if (!sets[s].has(static_cast<KvrLine>(f))) continue;
          EXPECT_EQ(fast.line[f], anew.line[f])
              << c.what << ", record " << n << ", set " << s << ", " << kKvrLines[f].name;
        }
      }
    }
  }
}

// The twin gives what the table stores for each link line, so the comparison above says that
// the quick way does too.
TEST(RecordTable, ReadAnewIsWhatTheReaderStored) {
  const std::string data = three_records([](auto&) {});
  const test::ReadOutcome read = test::read(data);
  ASSERT_EQ(read.table.size(), 3u);
  const PathCap portable(VectorLevel::kPortable);
  const RecordLines r = read.table.lines(1, {KvrLine::kFather, KvrLine::kMother, KvrLine::kSpouse});
  EXPECT_EQ(r.stored(KvrLine::kFather), "FA: I3\n");
  EXPECT_EQ(r.stored(KvrLine::kMother), "MO: I9\n");
  EXPECT_EQ(r.stored(KvrLine::kSpouse), "SP: I1 x\n");
  EXPECT_EQ(r.shown(KvrLine::kSpouse), "I1");
}

}  // namespace
}  // namespace genlist
