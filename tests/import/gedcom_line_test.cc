// Taking lines apart: levels, identifiers, tags and values as real files write them.
#include "import/gedcom_line.h"

#include <gtest/gtest.h>

#include <string>

namespace genlist::import {
namespace {

// "level|xref|tag|value", or "blank" or "broken".
std::string parsed(std::string_view line) {
  GedcomLine l;
  switch (parse_gedcom_line(line, l)) {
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
  }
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
