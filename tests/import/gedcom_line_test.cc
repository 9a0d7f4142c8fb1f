// Taking lines apart: levels, identifiers, tags and values as real files write them.
#include "import/gedcom_line.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace genlist::import {
namespace {

// "level|xref|tag|value", or "blank" or "broken"; `general` without the shortcut.
std::string parsed(std::string_view line, bool general = false) {
  GedcomLine l;
  switch (general ? parse_gedcom_line_general(line, l) : parse_gedcom_line(line, l)) {
    case LineKind::kBlank:
      return "blank";
    case LineKind::kBroken:
      return "broken";
    case LineKind::kLine:
      break;
  }
  // The code is the tag's first eight bytes in capitals, as tag_code gives it for the tags the
  // importer names.
  std::uint64_t code = 0;
  for (std::size_t i = 0; i < l.tag.size() && i < 8; ++i) {
    code |= std::uint64_t{static_cast<unsigned char>(ascii_upper(l.tag[i]))} << (8 * i);
  }
  EXPECT_EQ(l.code, code);
  return std::to_string(l.level) + "|" + std::string(l.xref) + "|" + std::string(l.tag) + "|" +
         std::string(l.value);
}

TEST(ParseGedcomLine, Forms) {
  struct Case {
    std::string_view line, expected;
  };
  static const Case kCases[] = {
      {"0 HEAD", "0||HEAD|"},
      {"0 @I12@ INDI", "0|I12|INDI|"},
      {"1 NAME John /Smith/", "1||NAME|John /Smith/"},
      {"2 CONC  two leading blanks", "2||CONC| two leading blanks"},
      {"1 NOTE trailing  ", "1||NOTE|trailing  "},
      {"1 FAMC @F1@", "1||FAMC|@F1@"},
      {"12 _CUSTOM x", "12||_CUSTOM|x"},
      {"1 NAME", "1||NAME|"},
      {"1 NAME ", "1||NAME|"},
      {"0 @N1@ NOTE text", "0|N1|NOTE|text"},
      // Indented files, tabs, and a byte-order mark left where two files were joined.
      {"    2 DATE 1900", "2||DATE|1900"},
      {"\t1\tSEX\tM", "1||SEX|M"},
      {"\xEF\xBB\xBF"
       "0 HEAD",
       "0||HEAD|"},
      {"", "blank"},
      {"   \t ", "blank"},
      {"NAME John", "broken"},
      {"1", "broken"},
      {"1 ", "broken"},
      {"1NAME x", "broken"},
      {"100 NAME x", "broken"},
      {"0 @I1 INDI", "broken"},
      {"0 @@ INDI", "broken"},
      {"0 @I1@INDI", "broken"},
      {"0 @I1@", "broken"},
      {"1 NA-ME x", "broken"},
      {"continued text of a note that lost its CONT", "broken"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(parsed(c.line), c.expected) << "line: " << c.line;
    EXPECT_EQ(parsed(c.line, true), c.expected) << "line: " << c.line;
  }
}

// The shortcut for the usual line against the general reading, on lines made of the pieces
// where the two could part: tags of every length around eight bytes, blanks, tabs, at signs,
// bytes no tag may have, and lines that end anywhere.
TEST(ParseGedcomLine, TheShortcutReadsAsTheGeneralReading) {
  const std::string pieces[] = {
      "0",        "1",    "9",        " ", "\t",           "@", "N",  "a",     "_",   "-",
      "\xC3\xA9", "NAME", "ABCDEFGH", "X", "\xEF\xBB\xBF", "/", "12", "@I1@ ", "@I12"};
  std::mt19937 rng(7);
  int taken = 0, others = 0, records = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string line = rng() % 4 == 0 ? "" : std::string(1, static_cast<char>('0' + rng() % 10));
    if (rng() % 4 != 0) line += ' ';
    const int count = static_cast<int>(rng() % 8);
    for (int k = 0; k < count; ++k) line += pieces[rng() % std::size(pieces)];
    EXPECT_EQ(parsed(line), parsed(line, true)) << "line: " << line;
    // The index's quick look at a line gives what the reading gives, when it gives anything.
    std::size_t tag_end = 0;
    const int level = usual_level(line, tag_end);
    GedcomLine l;
    if (level != 0) {
      ASSERT_EQ(parse_gedcom_line_general(line, l), LineKind::kLine) << "line: " << line;
      EXPECT_EQ(level, l.level) << "line: " << line;
      EXPECT_EQ(line.substr(2, tag_end - 2), l.tag) << "line: " << line;
      EXPECT_TRUE(l.xref.empty()) << "line: " << line;
    } else if (line.size() >= 3 && line[0] >= '1' && line[1] == ' ' && line[2] != ' ' &&
               line[2] != '\t' && line[2] != '@' &&
               parse_gedcom_line_general(line, l) == LineKind::kLine) {
      ADD_FAILURE() << "a usual line not taken: " << line;
    }
    ++(level != 0 ? taken : others);
    GedcomLine first;
    if (read_record_line(line, first)) {
      ++records;
      ASSERT_EQ(parse_gedcom_line_general(line, l), LineKind::kLine) << "line: " << line;
      EXPECT_EQ(first.level, l.level) << "line: " << line;
      EXPECT_EQ(first.xref, l.xref) << "line: " << line;
      EXPECT_EQ(first.tag, l.tag) << "line: " << line;
      EXPECT_EQ(first.code, l.code) << "line: " << line;
      EXPECT_EQ(first.value, l.value) << "line: " << line;
    }
  }
  // The pieces make both kinds of line often.
  EXPECT_GT(taken, 1000);
  EXPECT_GT(others, 1000);
  EXPECT_GT(records, 100);
}

TEST(PointerValue, PointersAndTextThatLooksLikeThem) {
  struct Case {
    std::string_view value, xref;  // xref "-" when the value is not a pointer
  };
  static const Case kCases[] = {
      {"@F1@", "F1"}, {" @F1@ ", "F1"}, {"@VOID@", "VOID"}, {"@@F1@", "-"}, {"@#DJULIAN@", "-"},
      {"@F1", "-"},   {"F1@", "-"},     {"@@", "-"},        {"@a@b@", "-"}, {"text", "-"},
  };
  for (const Case& c : kCases) {
    std::string_view xref;
    EXPECT_EQ(pointer_value(c.value, xref) ? std::string(xref) : "-", c.xref)
        << "value: " << c.value;
  }
}

TEST(ClampLevel, JumpsGoOneLevelDown) {
  EXPECT_EQ(clamp_level(0, 1), 1);
  EXPECT_EQ(clamp_level(1, 3), 2);
  EXPECT_EQ(clamp_level(3, 1), 1);
  EXPECT_EQ(clamp_level(2, 2), 2);
}

}  // namespace
}  // namespace genlist::import
