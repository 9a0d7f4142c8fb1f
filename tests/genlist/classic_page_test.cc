// The classic page's writer: the page is the same whichever way it is written (in one pass,
// its header mended once whole, or from the record table for a page that cannot be mended), and
// it declares UTF-8 by the old rule on the texts it shows.
#include "genlist/classic_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "common/utf8.h"
#include "genlist/page_charset.h"
#include "genlist/page_styles.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"
#include "genlist/run.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// The page of `input` written each way: in one pass, with the quick test and without, and from
// the table, through an output that cannot be mended; all the same page.
std::string page_every_way(const std::string& input) {
  const std::string fast = run_in_memory(input).page;
  std::string portable;
  {
    const PathCap cap(VectorLevel::kPortable);
    portable = run_in_memory(input).page;
  }
  Writer console, out;
  std::string diagnostics;
  Diagnostics diag("genlist", &diagnostics);
  RecordSource records(input, nullptr, console, diag);
  PageOutput unmendable(out);
  ClassicPage writer({});
  EXPECT_TRUE(writer.write(records, unmendable));
  EXPECT_TRUE(out.str() == fast) << test::escape(input.substr(0, 200));
  EXPECT_TRUE(portable == fast) << test::escape(input.substr(0, 200));
  return fast;
}

bool declared(const std::string& input) {
  return page_every_way(input).starts_with("<html>\n" + std::string(kUtf8Declaration));
}

// The rule the page's declaration follows, applied to the cleaned texts it shows of each record
// of `input`: whether any byte is beyond ASCII, whether every text is valid UTF-8 (a character
// cut at a text's end counts as valid), and how many records there are.
struct Verdict {
  bool beyond_ascii = false;
  bool all_utf8 = true;
  int records = 0;
  bool declares() const { return beyond_ascii && all_utf8; }
};

Verdict verdict_of(const std::string& input) {
  constexpr KvrLine kText[] = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                               KvrLine::kSurname, KvrLine::kBirthDate, KvrLine::kDeathDate};
  Verdict v;
  const RecordTable table = test::read(input).table;
  for (std::size_t n = 0; n < table.size(); ++n) {
    const RecordLines r = table.lines(n);
    for (const KvrLine f : kText) {
      const std::string text(r.shown(f));
      for (const char c : text) v.beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
      v.all_utf8 &= valid_utf8(text, Utf8End::kMayStopShort);
    }
    ++v.records;
  }
  return v;
}

// A data file of one record per entry, each text in the first name, and the table read from it.
struct CharsetCase {
  const char* name;
  std::vector<test::Person> people;
  bool declared;
};

TEST(ClassicPage, CharsetLineOnlyForUtf8Text) {
  const std::string cut = std::string(48, 'a') + "\xC3";  // 49 bytes: the read keeps them all
  const CharsetCase cases[] = {
      {"no records", {}, false},
      {"ASCII", {{"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", ""}}, false},
      {"UTF-8 in a name",
       {{"I1", "Anna", "", "Berg", "F", "", ""},
        {"I2", "S\xC3\xB8ren", "", "Kj\xC3\xA6r", "M", "", ""}},
       true},
      {"UTF-8 in the identifier", {{"I\xC3\xB8", "A", "", "B", "M", "", ""}}, true},
      {"UTF-8 in a date", {{"I1", "A", "", "B", "M", "", "\xE2\x80\x93 1900"}}, true},
      {"UTF-8 cut at the end of a name", {{"I1", cut, "", "B", "M", "", ""}}, true},
      {"Latin-1", {{"I1", "S\xF8ren", "", "Kj\xE6r", "M", "", ""}}, false},
      {"UTF-8, then Latin-1 in a later record",
       {{"I1", "S\xC3\xB8ren", "", "B", "M", "", ""}, {"I2", "", "", "Kj\xE6r", "M", "", ""}},
       false},
      {"Latin-1 in the identifier after its first blank is not shown",
       {{"I1 (adopt\xE9)", "S\xC3\xB8ren", "", "B", "M", "", ""}},
       true},
      {"bytes beyond ASCII only where the identifier is cut",
       {{"I1 \xC3\xB8", "A", "", "B", "M", "", ""}},
       false},
      {"the sex is not shown text", {{"I1", "A", "", "B", "M\xE9", "", ""}}, false},
  };
  for (const CharsetCase& c : cases) {
    EXPECT_EQ(declared(test::data_file(c.people)), c.declared) << c.name;
  }

  // A Latin-1 byte in a field the page does not show leaves the page undeclared, and UTF-8 beside
  // it still declares it.
  for (const bool utf8_name : {false, true}) {
    auto fields =
        test::field_lines({"I1", utf8_name ? "S\xC3\xB8ren" : "Soren", "", "B", "M", "", ""});
    fields[static_cast<std::size_t>(KvrLine::kBirthPlace)] =
        "BP: K\xF8"
        "benhavn";
    EXPECT_EQ(declared(test::block(fields) + "EOF\n"), utf8_name) << utf8_name;
  }
}

// Random records, valid sequences, broken ones, blanks and zero bytes in every field and cut at
// the line limits: the page's declaration, each way it is written, against the rule applied to
// each record's cleaned texts.
TEST(ClassicPage, CharsetAsTheRuleOnTheCleanedText) {
  const std::string kValid[] = {"\xC3\xB8", "\xC5\x81", "\xE2\x82\xAC", "\xF0\x9F\x8C\xB3"};
  const std::string kOther[] = {" ",    "\0"s,          "\n",           "\x80",    "\xC3",
                                "\xF8", "\xED\xA0\x80", "\xE0\x80\x80", "\xC0\xAF"};
  std::mt19937 rng(17);
  int declaring = 0;
  for (int round = 0; round < 4000; ++round) {
    // Broken bytes in varying measure, so that many records are valid and many not.
    const std::uint32_t rare = 50u << (round % 4);
    std::string input;
    const std::size_t records = 1 + rng() % 3;
    for (std::size_t r = 0; r < records; ++r) {
      input += "REC\n";
      for (std::size_t f = 0; f < kKvrLineCount; ++f) {
        std::string line = std::string(kKvrLines[f].name.substr(0, 2)) + ": ";
        const std::size_t len = rng() % (kKvrLines[f].limit + 4);
        while (line.size() < len) {
          const auto pick = rng() % rare;
          line += pick == 0   ? kOther[rng() % std::size(kOther)]
                  : pick < 10 ? kValid[rng() % std::size(kValid)]
                              : std::string(1, "abcdefgh"[rng() % 8]);
        }
        input += line + "\n";
      }
      input += "END\n";
    }
    input += "EOF\n";
    const Verdict v = verdict_of(input);
    declaring += v.declares();
    ASSERT_EQ(declared(input), v.declares()) << "round " << round << "\n" << test::escape(input);
  }
  // Both outcomes come up often, so that both ways through the judgement are tried.
  EXPECT_GT(declaring, 400);
  EXPECT_LT(declaring, 3600);
}

// Records of mostly valid two-byte text as the batches of the quick test take them, broken in the
// ways the judgement of a batch must notice (bytes beyond ASCII in the sex line and in the
// prefixes, first bytes of a sequence just before a text, sequences cut at a line's end, three-
// and four-byte characters, zero bytes, long lines, dates beyond ASCII): the page's declaration,
// each way it is written, against the rule on the cleaned texts.
TEST(ClassicPage, CharsetOfRecordsNearlyAsTheQuickTestTakesThem) {
  const std::string kTwo[] = {"\xC3\xB8", "\xC5\x81", "\xC4\x8D", "\xDF\xBF", "\xC2\x80"};
  const std::string kOdd[] = {"\xE2\x82\xAC",
                              "\xF0\x9F\x8C\xB3",
                              "\xC3",
                              "\xB8",
                              "\xF8",
                              "\xC0\xAF",
                              "\xC1\xBF",
                              "\xE0",
                              "\xFF",
                              "\0"s,
                              " ",
                              "\xED\xA0\x80"};
  std::mt19937 rng(29);
  int decided = 0, records = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const std::size_t count = 1 + rng() % 4;
    for (std::size_t r = 0; r < count; ++r) {
      input += "REC\n";
      for (std::size_t f = 0; f < kKvrLineCount; ++f) {
        const bool shown = kKvrLines[f].shown;
        std::string line(kKvrLines[f].prefix);
        // Now and then a prefix beyond ASCII, or a sequence's first byte last in it.
        if (rng() % 40 == 0) line[rng() % 4] = kTwo[rng() % std::size(kTwo)][rng() % 2];
        if (rng() % 30 == 0) {
          line[3] = '\xC3';
          if (rng() % 2 == 0) line += '\xB8';  // a valid pair across the prefix's end
        }
        const std::size_t len = shown ? 4 + rng() % (rng() % 16 == 0 ? 60 : 14) : 20 + rng() % 40;
        // Dates are ASCII but now and then.
        const bool date = f == static_cast<std::size_t>(KvrLine::kBirthDate) ||
                          f == static_cast<std::size_t>(KvrLine::kDeathDate);
        const std::uint32_t rich = date && rng() % 10 != 0 ? 1 : 40;
        while (line.size() < len) {
          const auto pick = rng() % 400;
          line += pick == 0     ? kOdd[rng() % std::size(kOdd)]
                  : pick < rich ? kTwo[rng() % std::size(kTwo)]
                                : std::string(1, "abcdefgh"[rng() % 8]);
        }
        input += line + "\n";
      }
      input += "END\n";
    }
    input += "EOF\n";
    const Verdict v = verdict_of(input);
    records += v.records;
    decided += v.all_utf8;
    ASSERT_EQ(declared(input), v.declares()) << "round " << round << "\n" << test::escape(input);
  }
  // Both outcomes come up often, so that both ways through the judgement are tried.
  EXPECT_GT(decided, 300);
  EXPECT_LT(decided, 2700);
  EXPECT_GT(records, 3000);
}

// The writer reads the records once and reports them as the reader does, whichever way it
// writes the page, and the default style on the command line is it.
TEST(ClassicPage, ReadsOnceWithTheReport) {
  const std::string data = test::data_file(test::kFamily);
  const test::ReadOutcome read = test::read(data);
  Writer console, out;
  std::string diagnostics;
  Diagnostics diag("genlist", &diagnostics);
  RecordSource records(data, nullptr, console, diag);
  PageOutput unmendable(out);
  ClassicPage writer({});
  EXPECT_EQ(writer.access(), MappedFile::Access::kOnce);
  ASSERT_TRUE(writer.write(records, unmendable));
  EXPECT_EQ("Input file opened....\n\n" + console.str(), read.console);
  EXPECT_EQ(diagnostics, read.diagnostics);
  const RunResult run = run_in_memory(data, "p.html", page_styles().front());
  EXPECT_EQ(run.page, out.str());
  EXPECT_EQ(run.console, "p.html = filename\n" + read.console);
  EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace genlist
