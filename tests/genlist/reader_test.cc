// Reading the data file: the console report, the stored slots and the warnings, for whole files.
#include "genlist/reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/writer.h"
#include "genlist/record_table.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using test::block;
using test::data_file;
using test::field_lines;
using test::Person;

const Person kAnna{"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", "2 FEB 1980"};
// An empty field keeps its prefix in the file: this middle name line is "MN: " and a line feed.
// RecordsOutOfStep relies on that when it deletes the line.
const Person kOle{"I2", "Ole", "", "Berg", "M", "", ""};

const std::string kHead = "Input file opened....\n\n";
// The echo shows four of the lines with their prefixes and puts " |" between them. The line feeds
// inside are those of the stored lines, so a line that lost its own runs on into the next
// separator; the last line feed is the echo's.
const std::string kAnnaEcho = "ID: I1\n |FN: Anna\n |MN: Maria\n |SN: Berg\n\n";
const std::string kOleEcho = "ID: I2\n |FN: Ole\n |MN: \n |SN: Berg\n\n";

// The count includes a record that the input cuts short, but not a start line with nothing after
// it.
std::string tail(int count) {
  return "\nInput file read....\nNumber of individuals read =" + std::to_string(count) +
         "\nInput file closed...\n";
}

std::string lines(const std::vector<std::string>& ls) {  // each behind a line feed
  std::string out;
  for (const std::string& l : ls) out += l + "\n";
  return out;
}

// The lines of Anna's block with one field line replaced.
std::array<std::string, kKvrLineCount> anna_with(KvrLine f, std::string line) {
  auto fields = field_lines(kAnna);
  fields[static_cast<std::size_t>(f)] = std::move(line);
  return fields;
}

struct Slot {
  std::size_t record;  // from 0
  KvrLine field;
  // Ends with the line feed if that was stored, and without it where the line was cut or filled
  // the read exactly.
  std::string bytes;
};

struct ReadCase {
  const char* name;
  std::string input;
  std::string console;
  std::string diagnostics;
  // Looks behind the echo, which leaves out dates, places, notes and family links. A case with
  // nothing to add there leaves the list empty.
  std::vector<Slot> slots = {};
};

TEST(ReadData, WholeFiles) {
  using namespace std::string_literals;
  // The limit is 53, so the prefix and 49 of the x stay and 60 - 53 = 7 characters are dropped.
  // The lost line feed is not counted in the warning.
  const std::string long_id = "ID: " + std::string(56, 'x');  // 60 characters
  // Notes have a wider limit, 153: the prefix and 156 letters make 160, again 7 too many.
  const std::string note160 = "BN: " + std::string(156, 'n');
  // The line feed would be byte 54. It is dropped without a warning because no text is lost, and
  // it must not be taken for an empty line: the birth place after it still lands in its own slot.
  const std::string full_date = "BD: " + std::string(49, '1');  // 53: one more than fits whole
  // Stops after the record end line, so a case can put anything behind these 22 lines: the
  // end-of-data line, another block, or nothing.
  const std::string anna_block = block(field_lines(kAnna));
  const ReadCase cases[] = {
      {"two records",
       data_file({kAnna, kOle}),
       kHead + kAnnaEcho + kOleEcho + tail(2),
       "",
       {{0, KvrLine::kId, "ID: I1\n"},
        {0, KvrLine::kDeathDate, "DD: 2 FEB 1980\n"},
        {0, KvrLine::kSpouse, "SP: \n"},
        {1, KvrLine::kSex, "SX: M\n"}}},
      {"end-of-data line first", "ABF\n" + anna_block, kHead + tail(0), ""},
      {"end-of-data line without line feed", anna_block + "EOF", kHead + kAnnaEcho + tail(1), ""},
      {"two-character and empty start lines are no end",
       block(field_lines(kAnna), "ab") + block(field_lines(kOle), "") + "EOF\n",
       kHead + kAnnaEcho + kOleEcho + tail(2),
       "genlist: idata.kvr:23: record 2: start line is \"\" where the first record has \"ab\"; "
       "a line may be missing or extra above\n"
       "genlist: idata.kvr: 1 record differs from the first record's layout (start line, end "
       "line or line prefixes)\n"},
      {"empty first start line", block(field_lines(kAnna), "") + "EOF\n",
       kHead + kAnnaEcho + tail(1), ""},
      {"carriage returns stay in the text",
       "REC\r\nID: I1\r\nFN: Anna\r\n\r\nSN: Berg\r\n" +
           lines(std::vector<std::string>(16, "X: \r")) + "END\r\nEOF\r\n",
       kHead + "ID: I1\r\n |FN: Anna\r\n |\r\n |SN: Berg\r\n\n" + tail(1),
       "",
       {{0, KvrLine::kId, "ID: I1\r\n"}, {0, KvrLine::kSpouse, "X: \r\n"}}},
      {"empty middle name line",
       block(anna_with(KvrLine::kMiddleName, "")) + "EOF\n",
       kHead + "ID: I1\n |FN: Anna\n |\n |SN: Berg\n\n" + tail(1),
       "",
       {{0, KvrLine::kMiddleName, "\n"}}},
      {"zero byte inside a line",
       block(anna_with(KvrLine::kFirstName, "FN: A\0na"s)) + "EOF\n",
       kHead + "ID: I1\n |FN: A |MN: Maria\n |SN: Berg\n\n" + tail(1),
       "",
       {{0, KvrLine::kFirstName, "FN: A\0na\n"s}}},
      {"identifier line too long",
       block(anna_with(KvrLine::kId, long_id)) + data_file({kOle}),
       kHead + "ID: " + std::string(49, 'x') + " |FN: Anna\n |MN: Maria\n |SN: Berg\n\n" +
           kOleEcho + tail(2),
       "genlist: idata.kvr:2: identifier line is longer than 53 characters; its last 7 characters "
       "are dropped\n",
       {{0, KvrLine::kId, long_id.substr(0, 53)},
        {0, KvrLine::kFirstName, "FN: Anna\n"},
        {1, KvrLine::kId, "ID: I2\n"}}},
      {"note too long",
       block(anna_with(KvrLine::kBirthNote, note160)) + "EOF\n",
       kHead + kAnnaEcho + tail(1),
       "genlist: idata.kvr:9: birth note line is longer than 153 characters; its last 7 "
       "characters are dropped\n",
       {{0, KvrLine::kBirthNote, note160.substr(0, 153)},
        {0, KvrLine::kDeathDate, "DD: 2 FEB 1980\n"}}},
      {"line of exactly the read's size loses only its line feed",
       block(anna_with(KvrLine::kBirthDate, full_date)) + "EOF\n",
       kHead + kAnnaEcho + tail(1),
       "",
       {{0, KvrLine::kBirthDate, full_date}, {0, KvrLine::kBirthPlace, "BP: \n"}}},
      {"long family lines",
       block(anna_with(KvrLine::kMother, "MO: I12345678901234567")) + "EOF\n",
       kHead + kAnnaEcho + tail(1),
       "genlist: idata.kvr:20: mother line is longer than 19 characters; its last 3 characters "
       "are dropped\n",
       {{0, KvrLine::kMother, "MO: I12345678901234"}, {0, KvrLine::kSpouse, "SP: \n"}}},
      {"long start and end lines",
       block(field_lines(kAnna), "RECORD-START", "RECORD-END") + "EOF\n",
       kHead + kAnnaEcho + tail(1),
       "genlist: idata.kvr:1: record start line is longer than 8 characters; its last 4 "
       "characters are dropped\n"
       "genlist: idata.kvr:22: record end line is longer than 8 characters; its last 2 "
       "characters are dropped\n"},
      {"empty input", "", kHead + tail(0),
       "genlist: idata.kvr: input is empty; the end-of-data line is missing\n"},
      {"no end-of-data line", anna_block + block(field_lines(kOle)),
       kHead + kAnnaEcho + kOleEcho + tail(2),
       "genlist: idata.kvr:44: input ends without the end-of-data line\n"},
      {"start line alone at the end", anna_block + "REC\n", kHead + kAnnaEcho + tail(1),
       "genlist: idata.kvr:23: input ends after a record start line; the end-of-data line is "
       "missing\n"},
      {"record cut inside a line",
       anna_block + "REC\nID: I2\nFN: Ole\nMN:",
       kHead + kAnnaEcho + "ID: I2\n |FN: Ole\n |MN: |\n" + tail(2),
       "genlist: idata.kvr:26: input ends inside record 2, after its middle name line; the "
       "end-of-data line is missing\n",
       {{1, KvrLine::kMiddleName, "MN:"}, {1, KvrLine::kSurname, ""}, {1, KvrLine::kSpouse, ""}}},
      {"record without its end line",
       anna_block.substr(0, anna_block.size() - 4),
       kHead + kAnnaEcho + tail(1),
       "genlist: idata.kvr:21: input ends inside record 1, before its record end line; the "
       "end-of-data line is missing\n",
       {{0, KvrLine::kSpouse, "SP: \n"}}},
  };
  for (const ReadCase& c : cases) {
    // The table refers to the input, which stays alive in cases.
    const test::ReadOutcome r = test::read(c.input);
    const RecordTable& table = r.table;
    // Escaped on both sides, because some cases hold carriage returns and zero bytes.
    EXPECT_EQ(test::escape(r.console), test::escape(c.console)) << c.name;
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.name;
    for (const Slot& s : c.slots) {
      // These are the bytes as read, not as echoed. In the zero byte case the echo stops after the
      // A and loses the line feed too, while the slot holds the line to its end.
      EXPECT_EQ(test::escape(table.stored(s.record, s.field)), test::escape(s.bytes))
          << c.name << ": record " << s.record << " " << format(s.field).name;
    }
  }
}

// Records out of step with the 22-line blocks: one warning at the first line that differs from
// the first record, and the number of records that differ; reading itself is unchanged.
TEST(ReadData, RecordsOutOfStep) {
  const std::string anna = block(field_lines(kAnna));
  const std::string ole = block(field_lines(kOle));
  std::string ole_missing_line = ole;  // its middle name line deleted
  // Five bytes are the prefix and the line feed, which is the whole line since Ole has no middle
  // name. The block is left with 21 lines, so its record takes the next block's start line as its
  // end line.
  ole_missing_line.erase(ole_missing_line.find("MN: "), 5);
  // For the cases where one record differs; with two, the wording is plural and the case spells it
  // out.
  const std::string summary_1 =
      "genlist: idata.kvr: 1 record differs from the first record's layout (start line, end "
      "line or line prefixes)\n";
  struct Case {
    const char* name;
    std::string input;
    std::string diagnostics;
  } cases[] = {
      {"records in step", anna + ole + anna + "EOF\n", ""},
      {"a short prefix agrees with a blank one",
       anna + block(anna_with(KvrLine::kMiddleName, "MN:")) +
           block(anna_with(KvrLine::kBirthNote, "BN:")) + "EOF\n",
       ""},
      {"a line missing", anna + ole_missing_line + anna + "EOF\n",
       "genlist: idata.kvr:26: record 2: line starts \"SN: \" where the first record has \"MN: "
       "\"; a line may be missing or extra above\n"
       "genlist: idata.kvr:66: input ends without the end-of-data line\n"
       "genlist: idata.kvr: 2 records differ from the first record's layout (start line, end "
       "line or line prefixes)\n"},
      {"an extra line", anna + "REC\nID: I2\nnote\n" + ole.substr(ole.find("FN: ")) + "EOF\n",
       "genlist: idata.kvr:25: record 2: line starts \"note\" where the first record has \"FN: "
       "\"; a line may be missing or extra above\n"
       "genlist: idata.kvr:46: input ends inside record 3, after its identifier line; the "
       "end-of-data line is missing\n"
       "genlist: idata.kvr: 2 records differ from the first record's layout (start line, end "
       "line or line prefixes)\n"},
      {"another end line", anna + block(field_lines(kOle), "REC", "END\r") + "EOF\n",
       "genlist: idata.kvr:44: record 2: end line is \"END\\r\" where the first record has "
       "\"END\"; a line may be missing or extra above\n" +
           summary_1},
      {"another start line", anna + block(field_lines(kOle), "RECORD") + "EOF\n",
       "genlist: idata.kvr:23: record 2: start line is \"RECORD\" where the first record has "
       "\"REC\"; a line may be missing or extra above\n" +
           summary_1},
      {"a record cut short is compared as far as it goes", anna + "REC\nID: I2\nFN: Ole\n",
       "genlist: idata.kvr:25: input ends inside record 2, after its first name line; the "
       "end-of-data line is missing\n"},
  };
  for (const Case& c : cases) {
    const test::ReadOutcome r = test::read(c.input);
    // The whole text is compared, so a second warning for the same slip would fail the case.
    EXPECT_EQ(r.diagnostics, c.diagnostics) << c.name;
  }
}

TEST(ReadData, NoRecordLimit) {
  std::vector<Person> people;
  // Identifiers count from 1 and records from 0, so record 1499 is I1500.
  for (int i = 1; i <= 1500; ++i)
    people.push_back({"I" + std::to_string(i), "A", "B", "C", "F", "", ""});
  // Kept in a variable because the table refers to it in the checks below.
  std::string input = data_file(people);
  const test::ReadOutcome r = test::read(input);
  EXPECT_EQ(r.table.size(), 1500u);
  EXPECT_EQ(r.table.stored(1499, KvrLine::kId), "ID: I1500\n");
  EXPECT_NE(r.console.find("Number of individuals read =1500\n"), std::string::npos);
  EXPECT_EQ(r.diagnostics, "");
}

TEST(ReadData, ManyWarningsAreSummarised) {
  std::string input;
  // The first block has the same overlong note as the rest, so the layouts agree and the cut note
  // is the one warning a block gives.
  for (int i = 0; i < 30; ++i) input += block(anna_with(KvrLine::kNote, std::string(200, 'g')));
  input += "EOF\n";
  const test::ReadOutcome r = test::read(input);
  // All 30 records are kept, including those whose warnings are not shown.
  EXPECT_EQ(r.table.size(), 30u);
  EXPECT_NE(r.diagnostics.find("genlist: idata.kvr:18: general note line"), std::string::npos);
  // Block 19 gives 18 + 418 = 436, the twentieth warning and the last one shown.
  EXPECT_NE(r.diagnostics.find("genlist: idata.kvr:436: general note line"), std::string::npos);
  // Block 20 would warn at 18 + 440 = 458. It and the nine after it make up the 10 in the closing
  // line.
  EXPECT_EQ(r.diagnostics.find("idata.kvr:458:"), std::string::npos);
  EXPECT_NE(r.diagnostics.find("genlist: 10 more warnings not shown\n"), std::string::npos);
}

}  // namespace
}  // namespace genlist
