// The classic page in one pass against the two stages it replaces (the reader filling the
// record table, then the page written from the table), with and without the quick test, on the
// same inputs.
#include "genlist/classic_pass.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/classic_entry.h"
#include "genlist/classic_page.h"
#include "genlist/page_charset.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"
#include "support/test_util.h"

namespace genlist {
namespace {

// Sends the same input through read_data and write_classic_page, and through
// write_classic_in_one_pass, and demands equal console text, page, diagnostics and record count.
// expect_same makes the comparison and runs the single pass twice, first under a cap at the
// portable vector level, then without it. One test feeds it handmade inputs, the other damaged
// copies of a generated file. It hands back how many records the quick test took, so that the
// tests can also demand that this way was used at all.
struct Outputs {
  std::string console, page, diagnostics;
  std::size_t records = 0;
  std::size_t quick = 0;
  // quick stays out of the comparison: two_stages leaves it at 0, while an uncapped pass may count
  // many records there.
  bool operator==(const Outputs& o) const {
    return console == o.console && page == o.page && diagnostics == o.diagnostics &&
           records == o.records;
  }
};

Outputs two_stages(std::string_view input) {
  Outputs o;
  Writer console, page;
  Diagnostics diag("genlist", &o.diagnostics);
  RecordTable table;
  read_data(input, table, console, diag);
  write_classic_page(table, page);
  o.console = console.str();
  o.page = page.str();
  o.records = table.size();
  return o;
}

Outputs one_pass(std::string_view input) {
  Outputs o;
  Writer console, page;
  Diagnostics diag("genlist", &o.diagnostics);
  // two_stages has no such call; here it must come before the pass for the console text to match
  // what read_data leaves there.
  report_opened(console);
  const ClassicPass pass = write_classic_in_one_pass(input, console, page, diag, {});
  // The pass starts the page before it has seen every record, so the header may end up at odds
  // with pass.utf8. Declared but not UTF-8 replaces kUtf8Declaration.size() bytes at
  // kClassicCharsetAt by nothing; UTF-8 but not declared replaces 0 bytes there by the
  // declaration. The splice must come before page.str() is taken.
  if (pass.declared != pass.utf8) {
    page.splice(kClassicCharsetAt, pass.declared ? kUtf8Declaration.size() : 0,
                pass.utf8 ? kUtf8Declaration : std::string_view());
  }
  o.console = console.str();
  o.page = page.str();
  o.records = pass.records;
  o.quick = pass.quick;
  return o;
}

// Both ways of the pass give what the two stages give; returns the records the quick test took.
std::size_t expect_same(const std::string& input, const std::string& label) {
  const Outputs expected = two_stages(input);
  Outputs bounded;
  {
    // The cap lasts as long as this object, so the braces around it matter: without them the
    // second pass would be capped too and its quick count would be 0.
    const PathCap portable(VectorLevel::kPortable);
    bounded = one_pass(input);
  }
  const Outputs fastest = one_pass(input);
  // Only the start of the page goes into the message, so a difference further on, or in the
  // console, diagnostics or count, fails under the label without its text being shown.
  EXPECT_TRUE(bounded == expected) << label << "\n" << test::escape(bounded.page.substr(0, 300));
  EXPECT_TRUE(fastest == expected) << label << "\n" << test::escape(fastest.page.substr(0, 300));
  EXPECT_EQ(bounded.quick, 0u) << label;
  return fastest.quick;
}

// Well-formed records, the first of them ASCII: those after it take the quick test where the
// processor allows.
std::string records(const std::vector<test::Person>& people) {
  return test::data_file(people);
}

const test::Person kAscii{"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", "2 FEB 1980"};
const test::Person kUtf8{"I2", "Søren", "", "Kjær", "M", "", "3 MAR 1990"};
const test::Person kLatin1{"I3", "S\xF8ren", "", "Kj\xE6r", "M", "", ""};
// The surname is split into two literals because a hex escape takes in every hex digit that
// follows: in one literal the e of ez would become part of the escape for B1.
const test::Person kThreeBytes{"I4",
                               "Zo\xC3\xAB",
                               "\xE2\x82\xAC",
                               "Nu\xC3\xB1"
                               "ez",
                               "F",
                               "",
                               ""};

// Numbers the copies I1 to In. Each call starts again at I1, so parts joined with operator+ repeat
// identifiers: many(kAscii, 40) + many(kUtf8, 3) holds I1, I2 and I3 twice.
std::vector<test::Person> many(const test::Person& p, std::size_t n) {
  std::vector<test::Person> v(n, p);
  for (std::size_t i = 0; i < n; ++i) v[i].id = "I" + std::to_string(i + 1);
  return v;
}

std::vector<test::Person> operator+(std::vector<test::Person> a,
                                    const std::vector<test::Person>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again. The searched text must not be empty, since an empty string is found at
  // every position and the loop would not end.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

bool quick_possible() {
  return can_use(VectorLevel::kAvx2);
}

TEST(ClassicPass, GivesWhatTheTwoStagesGive) {
  struct Case {
    const char* name;
    std::string input;
    bool quick;  // the quick test must take some records
  };
  const std::string cut_id = "REC\nID: " + std::string(60, 'x') + "\n";
  // Most rows put ordinary records before the odd one, so that the pass is already well under way
  // when the odd one comes. The row without an end-of-data line drops the last 4 bytes, which are
  // EOF and its line feed.
  const Case cases[] = {
      {"empty", "", false},
      {"end of data only", "EOF\n", false},
      {"ASCII records", records(many(kAscii, 50)), true},
      {"UTF-8 records", records(many(kUtf8, 50)), true},
      {"UTF-8 after 40 ASCII records: the header is mended",
       records(many(kAscii, 40) + many(kUtf8, 3)), true},
      {"Latin-1 after UTF-8: the declaration is taken out",
       records(many(kUtf8, 40) + many(kLatin1, 1) + many(kUtf8, 5)), true},
      {"Latin-1 first", records(many(kLatin1, 30) + many(kUtf8, 30)), true},
      {"three-byte characters", records(many(kThreeBytes, 30) + many(kAscii, 30)), true},
      {"no end-of-data line",
       records(many(kAscii, 30)).substr(0, records(many(kAscii, 30)).size() - 4), true},
      {"input ends inside a record", records(many(kAscii, 30)).substr(0, 3000), true},
      {"a cut identifier line late", records(many(kAscii, 30)).insert(2400, cut_id), true},
      {"CR before every line feed",
       [] {
         std::string s = records(many(kUtf8, 30));
         std::string out;
         for (char c : s) {
           if (c == '\n') out += '\r';
           out += c;
         }
         return out;
       }(),
       true},
      {"a zero byte in a name late",
       [] {
         std::string s = records(many(kAscii, 30));
         // Offset 5 lies behind the four characters of the prefix and the A, so the zero byte
         // splits Anna into A and nna.
         s.insert(s.find("FN: Anna", s.size() / 2) + 5, 1, '\0');
         return s;
       }(),
       true},
      {"a missing line late shifts every record after it",
       [] {
         std::string s = records(many(kAscii, 30));
         const std::size_t at = s.rfind("MN: ", s.size() / 2);
         // The length runs from the prefix through the line feed, so no empty line stays behind
         // and the next line moves up into this one's place.
         s.erase(at, s.find('\n', at) + 1 - at);
         return s;
       }(),
       true},
      {"a doubled line late",
       [] {
         std::string s = records(many(kUtf8, 30));
         const std::size_t at = s.rfind("SN: ", s.size() / 2);
         s.insert(at, s.substr(at, s.find('\n', at) + 1 - at));
         return s;
       }(),
       true},
      {"a start line of two characters",
       [] {
         std::string s = records(many(kAscii, 30));
         for (std::size_t at = s.find("REC\n"); at != std::string::npos; at = s.find("REC\n", at))
           s.replace(at, 4, "RE\n");
         return s;
       }(),
       true},
      {"empty start lines",
       [] {
         std::string s = records(many(kAscii, 30));
         for (std::size_t at = s.find("REC\n"); at != std::string::npos; at = s.find("REC\n", at))
           s.replace(at, 4, "\n");
         return s;
       }(),
       false},
      {"a name of a prefix alone and one of less",
       [] {
         std::vector<test::Person> v = many(kAscii, 30);
         std::string s = records(v);
         const std::size_t at = s.rfind("FN: Anna");
         s.replace(at, 8, "FN:");
         // Searched for only now, since the replacement above shortened the text by 5 bytes (8 to
         // 3) and an offset found earlier could be stale.
         const std::size_t at2 = s.rfind("MN: Maria");
         s.replace(at2, 9, "MN: ");
         return s;
       }(),
       true},
      {"an identifier with a blank", records(many({"I1 x", "A", "B", "C", "M", "", ""}, 30)), true},
      {"a generated file", test::generated_file(400, 7), true},
      // The character set's quick check: what it leaves to the rule, and where it stops.
      {"a three-byte character in the line after the surname's, the page UTF-8",
       replace_all(records(many(kUtf8, 40)), "BP: \n", "BP: \xE2\x82\xAC\n"), true},
      {"a Latin-1 byte in the line after the surname's, the page UTF-8",
       replace_all(records(many(kUtf8, 40)), "BP: \n", "BP: \xE6\n"), true},
      {"dates beyond ASCII, then a Latin-1 byte in a date longer than the check takes",
       records(many({"I1", "Ann", "", "Berg", "F", "1 J\xC3\x9CN 1900", ""}, 30) +
               many({"I1", "Annabelle Marie", "Kristina", "Berggren", "F", "1 JAN 1900",
                     "x\xE9" + std::string(39, 'x')},
                    1) +
               many(kUtf8, 10)),
       true},
      {"a Latin-1 byte in a date late, the page UTF-8",
       records(many(kUtf8, 30) +
               many({"I1", "Annabelle Marie", "Kristina", "Berggren", "F", "1 JAN 1900",
                     "3 M\xE9R 1990"},
                    1) +
               many(kUtf8, 10)),
       true},
      {"a date longer than the check takes, the only text beyond ASCII",
       records(many(kAscii, 30) +
               many({"I1", "Ann", "", "Berg", "F", "", std::string(40, 'x') + "\xC3\xA9"}, 3) +
               many(kAscii, 10)),
       true},
      // The page's entries are judged a batch at a time, as one text: what a batch far into the
      // file leaves to the records one by one.
      {"Latin-1 in a later batch, the page UTF-8",
       records(many(kUtf8, 300) + many(kLatin1, 1) + many(kUtf8, 60)), true},
      {"three-byte characters in a later batch, the page UTF-8",
       records(many(kUtf8, 300) + many(kThreeBytes, 2) + many(kUtf8, 60)), true},
      {"UTF-8 only in a later batch",
       records(many(kAscii, 300) + many(kUtf8, 1) + many(kAscii, 60)), true},
      {"a name cut inside a character in a later batch, the page UTF-8",
       records(many(kUtf8, 300) + many({"I1", "Kj\xC3", "", "B", "M", "", ""}, 1) +
               many(kUtf8, 60)),
       true},
      {"a date cut inside a character, the page otherwise ASCII",
       records(many(kAscii, 300) + many({"I1", "A", "", "B", "M", "", "1 \xE2\x82"}, 1) +
               many(kAscii, 60)),
       true},
      {"an overlong pair in a later batch",
       records(many(kUtf8, 300) + many({"I1", "\xC0\xAF", "", "B", "M", "", ""}, 1) +
               many(kUtf8, 60)),
       true},
      {"UTF-8 only after the identifier's blank, in a later batch",
       records(many(kAscii, 300) + many({"I1 \xC3\xB8", "A", "", "B", "M", "", ""}, 1) +
               many(kAscii, 60)),
       true},
      {"prefixes beyond ASCII", replace_all(records(many(kUtf8, 30)), "MN: ", "M\xC3\x91 "), true},
      {"prefixes beyond ASCII, then a Latin-1 name",
       replace_all(records(many(kUtf8, 30) + many(kLatin1, 1) + many(kUtf8, 5)),
                   "MN: ", "M\xC3\x91 "),
       true},
  };
  for (const Case& c : cases) {
    const std::size_t quick = expect_same(c.input, c.name);
    // A row's false lifts the demand for quick records and no more: a count above 0 is not an
    // error there.
    if (c.quick && quick_possible()) {
      EXPECT_GT(quick, 0u) << c.name;
    }
  }
}

// Broken copies of a generated file, most of the damage late, where the quick test has taken
// many records: every record after it must come out as the bounded reads give it.
TEST(ClassicPass, MutatedFilesGiveWhatTheTwoStagesGive) {
  // The seed is fixed and the standard lays down the sequence of mt19937, so a round that fails
  // fails again with the same change.
  std::mt19937 rng(20261218);
  const std::string base = test::generated_file(120, 3);
  std::string ascii = base;
  for (char& c : ascii) {
    // The cast is needed where char is signed, as bytes from 0x80 up are negative there and would
    // pass for ASCII. One x for each byte keeps the length and every line feed where it was.
    if (static_cast<unsigned char>(c) >= 0x80) c = 'x';
  }
  std::size_t quick = 0;
  for (int round = 0; round < 300; ++round) {
    std::string s = round % 2 ? ascii : base;
    // Picks an offset in the second half: with 1001 bytes, 500 plus 0 to 499, so 999 at most and
    // within the text.
    const std::size_t at = s.size() / 2 + rng() % (s.size() / 2);
    const std::size_t line = s.rfind('\n', at) + 1;
    const std::size_t end = s.find('\n', line);
    const unsigned kind = static_cast<unsigned>(rng() % 10);
    switch (kind) {
      case 0:
        s.erase(line, end + 1 - line);
        break;  // missing line
      case 1:
        s.insert(line, s.substr(line, end + 1 - line));
        break;  // doubled line
      case 2:
        s.insert(end, std::string(10 + rng() % 200, 'y'));
        break;  // long line
      case 3:
        s.insert(at, 1, '\0');
        break;  // zero byte
      case 4:
        s.insert(end, 1, '\r');
        break;  // CR
      case 5:
        s.resize(at);
        break;  // cut short
      case 6:
        s.insert(end, "\xE9");
        break;  // Latin-1
      case 7:
        s.insert(end, "\xC3\xA9");
        break;  // UTF-8
      case 8:
        s.insert(end, "\xE2\x82\xAC");
        break;  // three bytes
      default:
        s[at] = static_cast<char>(rng());
        break;  // any byte
    }
    quick += expect_same(s, "round " + std::to_string(round) + ", change " + std::to_string(kind));
  }
  if (quick_possible()) {
    // More than 9000 in all, an average above 30 a round. The sum is tested and not each round,
    // since a single damaged file may yield fewer.
    EXPECT_GT(quick, 300u * 30);
  }
}

}  // namespace
}  // namespace genlist
