// Reading lines as every reading of the importer does: blank lines passed over, broken ones
// told, jumps read one level down; the quick readings and the lines passed over by their
// levels give what the general reading gives.
#include "import/gedcom_reader.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>

#include "import/lf_line_scanner.h"
#include "import/line_scanner.h"

namespace genlist::import {
namespace {

// One line as "number:level:tag=value" ("number:level:broken" for a broken one).
std::string shown(const ReadLine& t) {
  std::string s = std::to_string(t.number) + ":" + std::to_string(t.level) + ":";
  if (t.kind != LineKind::kLine) return s + "broken";
  return s + std::string(t.parts.tag) + "=" + std::string(t.parts.value);
}

// Every line `in` hands out, joined by " | ", with the last line after a " / ".
template <class Reader>
std::string read_all(Reader in) {
  std::string out;
  ReadLine t;
  while (in.next(t)) out += (out.empty() ? "" : " | ") + shown(t);
  return out + " / " + std::to_string(in.last_line());
}

std::string read_text(std::string_view text, bool general = false) {
  return read_all(GedcomReader(LineScanner<true>(text), general));
}

TEST(GedcomReader, LinesAsTheImporterReadsThem) {
  struct Case {
    std::string_view text, lines;
  };
  static const Case kCases[] = {
      {"0 HEAD\n1 CHAR UTF-8\n", "1:0:HEAD= | 2:1:CHAR=UTF-8 / 2"},
      {"0 @I1@ INDI\n\n   \n1 NAME Ann\n", "1:0:INDI= | 4:1:NAME=Ann / 4"},
      // A jump read one level down, then back up; a broken line keeps the level before.
      {"0 X\n3 A a\n4 B\n1 C\n", "1:0:X= | 2:1:A=a | 3:2:B= | 4:1:C= / 4"},
      {"0 X\n1 A\nnot a line\n3 B\n", "1:0:X= | 2:1:A= | 3:1:broken | 4:2:B= / 4"},
      {"  0 X\r\n\t1 Y z\r\n\r\n", "1:0:X= | 2:1:Y=z / 2"},
      {"", " / 0"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(read_text(c.text), c.lines) << c.text;
    EXPECT_EQ(read_text(c.text, true), c.lines) << c.text;
  }
}

// Random lines from pieces where the readings could part: the quick readings against the
// general one, each scanner, and the lines passed over by their levels against all of them.
TEST(GedcomReader, QuickReadingsAndLinesPassedOverReadAsTheGeneralReading) {
  const std::string pieces[] = {"0 ", "1 ",   "2 ",    "3 ",       "7 ",   "12 ",
                                " ",  "\t",   "@I1@ ", "@",        "N",    "NAME",
                                "_X", "DATE", "x y",   "\xC3\xA9", "CONC", "-"};
  std::mt19937 rng(5);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int lines = static_cast<int>(rng() % 40);
    for (int k = 0; k < lines; ++k) {
      const int count = static_cast<int>(rng() % 5);
      for (int p = 0; p < count; ++p) text += pieces[rng() % std::size(pieces)];
      text += '\n';
    }
    const std::string general = read_text(text, true);
    EXPECT_EQ(read_text(text), general) << text;
    EXPECT_EQ(read_all(GedcomReader(LfLineScanner<true>(text))), general) << text;
    EXPECT_EQ(read_all(GedcomReader(LfLineScanner<false>(text))), general) << text;
    EXPECT_EQ(read_all(GedcomReader(LineScanner<false>(text), true)), general) << text;
    // Passing over a random choice of the lines it may pass over leaves the others and their
    // levels as they were, and passes over no broken line.
    std::map<std::uint64_t, std::string> all;
    GedcomReader every(LineScanner<true>{text}, true);
    ReadLine t;
    while (every.next(t)) all[t.number] = shown(t);
    std::mt19937 pick(static_cast<unsigned>(round));
    GedcomReader in(LineScanner<true>{text});
    while (in.next_wanted(t, [&pick](int, std::string_view, std::size_t) { return pick() % 2; })) {
      EXPECT_EQ(shown(t), all[t.number]) << text;
      all.erase(t.number);
    }
    EXPECT_EQ(in.last_line(), every.last_line()) << text;
    for (const auto& [number, line] : all) {
      EXPECT_FALSE(line.ends_with("broken")) << line << " in " << text;
    }
  }
}

TEST(GedcomReader, ALineHandedOutUntaken) {
  GedcomReader in(LineScanner<true>("0 @I1@ INDI\n3 NAME Ann\n"));
  ReadLine t;
  ASSERT_TRUE(in.next_untaken(t, 0));
  EXPECT_EQ(t.raw, "0 @I1@ INDI");
  EXPECT_EQ(t.number, 1u);
  ASSERT_TRUE(in.next(t));
  EXPECT_EQ(shown(t), "2:1:NAME=Ann");
  EXPECT_FALSE(in.next_untaken(t, 0));
}

}  // namespace
}  // namespace genlist::import
