// The HEAD record's CHAR and GEDCOM version, read as every other line is read, and the same for
// the character set's detection and for the index.
#include "import/gedcom_header.h"

#include <gtest/gtest.h>

#include <string>

#include "common/diagnostics.h"
#include "import/charset.h"
#include "import/gedcom_index.h"

namespace genlist::import {
namespace {

// Runs each small header through three readers that must agree: read_gedcom_header on the bare
// header, then detect_charset and build_index on the same text made into a whole file. A
// disagreement would let a file be decoded under one reading of its header and indexed under
// another.
TEST(GedcomHeader, CharAndVersion) {
  struct Case {
    std::string_view name, head;
    std::string_view charset;
    bool gedcom7;
  };
  // Each head ends in a line end, so the trailer added below starts a line of its own. In the
  // level jump case, level 3 straight after level 1 counts as 2, which puts VERS directly below
  // GEDC; a real 3 below a 2 does not count.
  static const Case kCases[] = {
      {"GEDCOM 5.5.1", "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR ANSEL\n",
       "ANSEL", false},
      {"GEDCOM 7", "0 HEAD\r\n1 GEDC\r\n2 VERS 7.0\r\n", "", true},
      {"blanks after CHAR go, within stay", "0 HEAD\n1 CHAR  UTF-8 \t\n", " UTF-8", false},
      {"the first CHAR counts", "0 HEAD\n1 CHAR ANSEL\n1 CHAR UTF-8\n", "ANSEL", false},
      {"tags in any case, lines indented", "0 head\n  1 char ansi\n\t1 gedc\n2 vers 7\n", "ansi",
       true},
      {"the last VERS below GEDC counts", "0 HEAD\n1 GEDC\n2 VERS 7.0\n2 VERS 5.5\n", "", false},
      {"a level jump is read one level down", "0 HEAD\n1 GEDC\n3 VERS 7\n", "", true},
      {"VERS below something else is not the file's", "0 HEAD\n1 SOUR x\n2 VERS 7.0\n", "", false},
      {"VERS deeper below GEDC is not either", "0 HEAD\n1 GEDC\n2 FORM x\n3 VERS 7.0\n", "", false},
      {"broken and blank lines are skipped", "0 HEAD\n\n1GEDC\nnot a line\n1 CHAR UTF-8\n", "UTF-8",
       false},
      {"the header ends at the next record", "0 HEAD\n0 @I1@ INDI\n1 CHAR ANSEL\n", "", false},
      {"an identifier before the tag", "0 HEAD\n1 @C@ CHAR ASCII\n", "ASCII", false},
  };
  for (const Case& c : kCases) {
    const GedcomHeader h = read_gedcom_header(c.head);
    EXPECT_EQ(h.charset, c.charset) << c.name;
    // The 0 TRLR line is a level 0 record, so it ends the header without changing either expected
    // value.
    EXPECT_EQ(h.gedcom7, c.gedcom7) << c.name;
    // Detection and the index read the same header.
    const std::string file = std::string(c.head) + "0 TRLR\n";
    EXPECT_EQ(detect_charset(file).declared, c.charset) << c.name;
    EXPECT_EQ(detect_charset(file).gedcom7, c.gedcom7) << c.name;
    std::string sink;
    Diagnostics diag("genlist-import", &sink);
    GedcomIndex index;
    // A failed build stops the whole test here, since the index would hold nothing worth
    // comparing; the other checks let the remaining cases run.
    ASSERT_TRUE(build_index(file, "t.ged", diag, index)) << c.name;
    EXPECT_EQ(index.gedcom7, c.gedcom7) << c.name;
  }
}

}  // namespace
}  // namespace genlist::import
