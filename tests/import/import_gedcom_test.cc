// The conversion in memory, one small GEDCOM file per behaviour: what each individual's block
// says, and every warning, exactly.
#include "import/import_gedcom.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "import/kvr_block.h"
#include "import/scan_choice.h"
#include "support/test_util.h"
#include "support/text_notation.h"

namespace genlist::import {
namespace {

// Runs the importer on GEDCOM text held in strings and compares its bytes, messages and counts
// with fixed texts, or with a second run that must agree. A test passes text and options to
// convert(), which fills this struct; dump() then shortens the person blocks to one line each,
// while the tests of exact bytes compare out itself. The table in cases() feeds three tests, which
// run it with default options, split into parts and on the general path, so a new case there is
// checked all three ways. named() lends single cases to other tests.
struct Converted {
  ImportResult result;
  std::string out, diag;
};

// The messages go straight into c.diag, whose address Diagnostics is given, so c is declared
// before diag and outlives it. The output takes one more step: it collects in the Writer and is
// taken from there once the import has returned. A refused file comes back the same way, with
// result.ok false.
Converted convert(std::string_view ged, std::string_view name = "t.ged",
                  const ImportOptions& options = {}) {
  Converted c;
  Writer out;
  Diagnostics diag("genlist-import", &c.diag);
  c.result = import_gedcom(ged, name, out, diag, options);
  c.out = out.str();
  return c;
}

// A conversion's options, and whether every stage is held to its general twin.
struct Way {
  ImportOptions options;
  // When set, convert() holds a PathCap at the portable level for the whole conversion. The
  // options stay the same, so a difference between two runs that differ in this field alone comes
  // from the choice of code path.
  bool general = false;
};

// Passing way.options on selects the overload above, which takes ImportOptions, so this one does
// not call itself. The cap is destroyed on return, after the inner conversion has finished, and so
// does not reach the next conversion of the test.
Converted convert(std::string_view ged, std::string_view name, const Way& way) {
  // Optional, because a PathCap acts by existing: it has to be made in one case and not made at
  // all in the other, yet live until the end of the function in both.
  std::optional<PathCap> cap;
  if (way.general) cap.emplace(VectorLevel::kPortable);
  return convert(ged, name, way.options);
}

// Each block on one line, its non-empty fields as "XX=value" joined by " | "; the layout
// (22 lines a block, prefixes, the end-of-data line) is checked on the way.
std::string dump(const std::string& out) {
  // The layout check is an EXPECT and not an ASSERT, since GoogleTest's fatal assertions need a
  // function that returns void. A faulty layout is therefore reported with the whole output, and
  // the blocks that were read are still dumped and compared.
  const genlist::test::KvrFile file = genlist::test::read_kvr(out);
  EXPECT_EQ(file.fault, "") << out;
  std::string d;
  // Just the person blocks are shown. What follows the end-of-data line, the families and person
  // extras in file.section, does not appear here, so a change there passes the tests that compare
  // dumps; the section tests further down compare that text.
  for (const genlist::test::KvrBlock& b : file.blocks) {
    std::string block;
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      // Skipping empty fields keeps the expected texts short but still shows a lost value: a
      // person written without an identifier has a line that begins with FN, as in "FN=Long |
      // SN=Id". A block with no value in any field would give an empty line.
      if (b.values[f].empty()) continue;
      if (!block.empty()) block += " | ";
      block += std::string(kKvrLines[f].prefix.substr(0, 2)) + "=" + b.values[f];
    }
    d += block + "\n";
  }
  return d;
}

constexpr std::string_view kHead = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n";

struct Case {
  // Has to be unique in the table: named() returns the first case with this name. It is also
  // printed with a failed comparison, which otherwise would not say which case it belongs to.
  std::string_view name;
  std::string ged;
  std::string blocks;  // dump() of the output
  std::string diag;    // every message, exactly
};

// The body has to end with a line end, or "0 TRLR" would become part of its last line. The trailer
// is added because a file that ends without one gets a warning of its own, which would then be in
// the expected messages.
std::string head(std::string_view body) {
  return std::string(kHead) + std::string(body) + "0 TRLR\n";
}

const std::vector<Case>& cases() {
  static const std::vector<Case> kCases{
      {"every field",
       head("0 @I1@ INDI\n1 NAME Søren Peder /Kjær/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1841\n"
            "2 PLAC Ribe, Danmark\n2 NOTE Born at home\n1 DEAT\n2 DATE 17 NOV 1910\n2 PLAC Ribe\n"
            "2 NOTE Fever\n1 BURI\n2 DATE 20 NOV 1910\n2 PLAC Ribe kirkegård\n2 NOTE Family grave\n"
            "1 EDUC Navigation school\n1 OCCU Skibsfører\n1 RELI Lutheran\n"
            "1 NOTE Emigrated briefly.\n1 FAMS @F1@\n"
            "0 @I2@ INDI\n1 NAME Marie Élise /Dubois/\n1 SEX F\n1 FAMS @F1@\n"
            "0 @I3@ INDI\n1 NAME Anders /Kjær/\n1 SEX U\n1 FAMC @F1@\n"
            "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n"),
       "ID=I1 | FN=Søren | MN=Peder | SN=Kjær | SX=M | BD=3 MAR 1841 | BP=Ribe, Danmark | "
       "BN=Born at home | DD=17 NOV 1910 | DP=Ribe | DN=Fever | UP=Ribe kirkegård | "
       "UN=Family grave | ED=Navigation school | OC=Skibsfører | RE=Lutheran | "
       "GN=Emigrated briefly. | SP=I2\n"
       "ID=I2 | FN=Marie | MN=Élise | SN=Dubois | SX=F | SP=I1\n"
       "ID=I3 | FN=Anders | SN=Kjær | SX=U | FA=I1 | MO=I2\n",
       ""},
      {"the first of each is used",
       head("0 @I1@ INDI\n1 NAME Ann /First/\n1 NAME Anna /Second/\n1 SEX F\n1 SEX M\n"
            "1 BIRT\n2 PLAC Here\n1 BIRT\n2 DATE 1900\n1 OCCU Baker\n1 OCCU Miller\n"
            "1 NOTE one\n1 NOTE two\n1 FAMC @F2@\n1 FAMC @F1@\n1 FAMS @F3@\n1 FAMS @F1@\n"
            "0 @I2@ INDI\n0 @I3@ INDI\n0 @I4@ INDI\n0 @I5@ INDI\n"
            "0 @F1@ FAM\n1 HUSB @I2@\n1 HUSB @I3@\n0 @F2@ FAM\n1 HUSB @I4@\n1 WIFE @I5@\n"
            "0 @F3@ FAM\n1 WIFE @I1@\n1 HUSB @I3@\n"),
       "ID=I1 | FN=Ann | SN=First | SX=F | BP=Here | OC=Baker | GN=one | FA=I4 | MO=I5 | SP=I3\n"
       "ID=I2\nID=I3\nID=I4\nID=I5\n",
       ""},
      {"continuation lines",
       head("0 @I1@ INDI\n1 NAME A /B/\n1 NOTE Emigrated to Ham\n2 CONC burg in\n"
            "2 CONT 1866 and\n2 CONC  came back.\n2 CONT\n2 CONT end\n"
            "1 BIRT\n2 PLAC Ribe,\n3 CONC  Danmark\n1 OCCU Ship\n2 CONC master\n"),
       "ID=I1 | FN=A | SN=B | BP=Ribe, Danmark | OC=Shipmaster | "
       "GN=Emigrated to Hamburg in 1866 and came back.  end\n",
       ""},
      {"notes by reference",
       head("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 NOTE @N2@\n1 NOTE @N1@\n"
            "0 @I2@ INDI\n1 NOTE @N9@\n1 DEAT\n2 NOTE @N1@\n"
            "0 @N1@ NOTE First line\n1 CONT second line\n1 CONC , joined\n"
            "0 @N2@ NOTE\n1 CONC Born\n1 CONT at sea\n"),
       "ID=I1 | FN=A | SN=B | BN=Born at sea | GN=First line second line, joined\n"
       "ID=I2 | DN=First line second line, joined\n",
       "genlist-import: t.ged:11: NOTE @N9@ is not the identifier of any note record; the note "
       "is left out\n"},
      {"GEDCOM 7 shared notes and escapes",
       "0 HEAD\n1 GEDC\n2 VERS 7.0\n"
       "0 @I1@ INDI\n1 NAME @@home /B@@x/\n1 SNOTE @S1@\n1 OCCU @@@@x\n"
       "0 @I2@ INDI\n1 NOTE mail @@ here\n1 FAMC @VOID@\n"
       "0 @S1@ SNOTE Shared text\n1 CONT more\n0 TRLR\n",
       "ID=I1 | FN=@home | SN=B@@x | OC=@@@x | GN=Shared text more\n"
       "ID=I2 | GN=mail @@ here\n",
       ""},
      // A version without its minor number is still GEDCOM 7: only a leading "@@" is undone.
      {"GEDCOM 7 written as VERS 7",
       "0 HEAD\n1 GEDC\n2 VERS 7\n"
       "0 @I1@ INDI\n1 NAME @@Søren /B@@x/\n1 OCCU @@@@x\n0 TRLR\n",
       "ID=I1 | FN=@Søren | SN=B@@x | OC=@@@x\n", ""},
      {"GEDCOM 5 escapes",
       head("0 @I1@ INDI\n1 NAME @@home /B@@x/\n1 OCCU a@@@@b\n"
            "1 BIRT\n2 DATE @#DJULIAN@ 1 JAN 1700\n"),
       "ID=I1 | FN=@home | SN=B@x | BD=@#DJULIAN@ 1 JAN 1700 | OC=a@@b\n", ""},
      {"families with missing partners",
       head("0 @I1@ INDI\n1 NAME Only /Mother/\n1 FAMS @F1@\n"
            "0 @I2@ INDI\n1 NAME Child /One/\n1 FAMC @F1@\n1 FAMS @F9@\n"
            "0 @I3@ INDI\n1 NAME Child /Two/\n1 FAMC @F2@\n1 FAMS @F2@\n"
            "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n"
            "0 @F2@ FAM\n1 HUSB @I99@\n1 WIFE @I1@\n"),
       "ID=I1 | FN=Only | SN=Mother\n"
       "ID=I2 | FN=Child | SN=One | MO=I1\n"
       "ID=I3 | FN=Child | SN=Two | MO=I1 | SP=I1\n",
       "genlist-import: t.ged:20: HUSB @I99@ is not the identifier of any individual record; the "
       "link is dropped\n"
       "genlist-import: t.ged:11: FAMS @F9@ is not the identifier of any family record; the link "
       "is dropped\n"},
      {"a link to a record of another kind", head("0 @I1@ INDI\n1 FAMC @I2@\n0 @I2@ INDI\n"),
       "ID=I1\nID=I2\n",
       "genlist-import: t.ged:6: FAMC @I2@ is not the identifier of any family record; the link "
       "is dropped\n"},
      {"names",
       head("0 @I1@ INDI\n1 NAME John  Paul   George /Smith/ Jr.\n"
            "0 @I2@ INDI\n1 NAME /Nakamura/ Hiroshi\n"
            "0 @I3@ INDI\n1 NAME Maria Garcia\n2 GIVN Maria\n2 SURN Garcia\n"
            "0 @I4@ INDI\n1 NAME\n2 GIVN Ole Bull\n2 SURN Hansen\n"
            "0 @I5@ INDI\n1 NAME Eva //\n2 SURN Berg\n"
            "0 @I6@ INDI\n1 NAME Open /Slash\n"
            "0 @I7@ INDI\n1 NAME Prince\n"),
       "ID=I1 | FN=John | MN=Paul George | SN=Smith\n"
       "ID=I2 | FN=Hiroshi | SN=Nakamura\n"
       "ID=I3 | FN=Maria | SN=Garcia\n"
       "ID=I4 | FN=Ole | MN=Bull | SN=Hansen\n"
       "ID=I5 | FN=Eva | SN=Berg\n"
       "ID=I6 | FN=Open | SN=Slash\n"
       "ID=I7 | FN=Prince\n",
       ""},
      {"control bytes in values",
       head("0 @I1@ INDI\n1 NAME A\tB /C/\n1 OCCU x\ty\x01z\n1 NOTE a" + std::string(1, '\0') +
            "b\n"),
       "ID=I1 | FN=A | MN=B | SN=C | OC=x y z | GN=ab\n", ""},
      {"broken lines and level jumps",
       head("0 @I1@ INDI\n1 NAME A /B/\nthis line lost its CONT\n1 BIRT\n3 DATE 1900\n"
            "1 OCCU Smith\n@ bad\n0 @I2@ INDI\n1 SEX F\n"),
       "ID=I1 | FN=A | SN=B | BD=1900 | OC=Smith\nID=I2 | SX=F\n",
       "genlist-import: t.ged:7: line skipped: it is not LEVEL [@ID@] TAG [VALUE]: this line lost "
       "its CONT\n"
       "genlist-import: t.ged:9: level 3 follows level 1; read as level 2\n"
       "genlist-import: t.ged:11: line skipped: it is not LEVEL [@ID@] TAG [VALUE]: @ bad\n"},
      {"values cut and links dropped",
       head("0 @I1@ INDI\n1 NAME A /B/\n1 BIRT\n2 PLAC " + std::string(86, 'p') +
            "øø\n1 FAMC @F1@\n"
            "0 @" +
            std::string(49, 'L') +
            "@ INDI\n1 NAME Long /Id/\n"
            "0 @I123456789012345@ INDI\n1 NAME Fifteen /Bytes/\n1 FAMS @F1@\n"
            "0 @F1@ FAM\n1 HUSB @I123456789012345@\n1 WIFE @" +
            std::string(49, 'L') + "@\n"),
       "ID=I1 | FN=A | SN=B | BP=" + std::string(86, 'p') +
           "ø\n"
           "FN=Long | SN=Id\n"
           "ID=I123456789012345 | FN=Fifteen | SN=Bytes\n",
       "genlist-import: t.ged:8: the birth place (PLAC) of @I1@ is longer than 88 bytes as HTML "
       "text and is cut\n"
       "genlist-import: t.ged:10: the identifier @" +
           std::string(49, 'L') +
           "@ is longer than 48 bytes; the individual is written without one\n"},
      // 42 bytes in the file, 50 as written: too long for the line all the same.
      {"an identifier too long once written as HTML text",
       head("0 @" + std::string(40, 'L') + "&&@ INDI\n1 NAME A /B/\n"), "FN=A | SN=B\n",
       "genlist-import: t.ged:5: the identifier @" + std::string(40, 'L') +
           "&&@ is longer than 48 bytes as HTML text; the individual is written without one\n"},
      {"identifiers used twice, records without one",
       head("0 @I1@ INDI\n1 NAME First /One/\n0 @I1@ INDI\n1 NAME Second /One/\n"
            "0 INDI\n1 NAME No /Id/\n0 @I2@ INDI\n1 FAMC @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n"),
       "ID=I1 | FN=First | SN=One\nID=I1 | FN=Second | SN=One\nFN=No | SN=Id\nID=I2 | FA=I1\n",
       "genlist-import: t.ged:9: INDI record without an identifier; nothing can link to it\n"
       "genlist-import: t.ged:7: @I1@ is used again; links to it go to its first record\n"},
      {"no trailer", std::string(kHead) + "0 @I1@ INDI\n1 NAME A /B/\n", "ID=I1 | FN=A | SN=B\n",
       "genlist-import: t.ged:6: the file ends without its trailer (0 TRLR); it may have been cut "
       "short\n"},
      {"lines after the trailer", head("0 @I1@ INDI\n") + "0 @I2@ INDI\n", "ID=I1\n",
       "genlist-import: t.ged:7: lines after the trailer (0 TRLR) are ignored\n"},
      {"an unknown character set",
       "0 HEAD\n1 CHAR KLINGON\n0 @I1@ INDI\n1 NAME Søren /Kjær/\n0 TRLR\n",
       "ID=I1 | FN=Søren | SN=Kjær\n",
       "genlist-import: t.ged: unknown character set CHAR KLINGON; reading the file as UTF-8\n"},
      {"no individuals", head(""), "", ""},
      {"one Latin-1 byte in a UTF-8 file",
       head("0 @I1@ INDI\n1 NAME Søren /Kjær/\n1 BIRT\n2 PLAC M\xFCnchen\n"
            "0 @I2@ INDI\n1 NAME Marie Élise /Dubois/\n"),
       "ID=I1 | FN=Søren | SN=Kjær | BP=M\xEF\xBF\xBDnchen\nID=I2 | FN=Marie | MN=Élise | "
       "SN=Dubois\n",
       "genlist-import: t.ged:8: 1 byte or sequence could not be read as UTF-8 and became "
       "U+FFFD\n"},
      {"Windows-1252 under CHAR ANSEL",
       "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Zo\xEB /M\xFCller/\n0 TRLR\n",
       "ID=I1 | FN=Zoë | SN=Müller\n",
       "genlist-import: t.ged: header says CHAR ANSEL but the content is Windows-1252; reading it "
       "as Windows-1252\n"},
      {"a UTF-16 mark on 8-bit text",
       "\xFF\xFE"
       "0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Zo\xEB /M\xFCller/\n0 TRLR\n",
       "ID=I1 | FN=Zoë | SN=Müller\n",
       "genlist-import: t.ged: the file begins with a UTF-16LE byte-order mark but the content is "
       "Windows-1252; reading it as Windows-1252\n"},
      {"a UTF-8 mark on UTF-16",
       "\xEF\xBB\xBF" +
           test::utf16("0 HEAD\n1 CHAR UNICODE\n0 @I1@ INDI\n1 NAME Zoë /Müller/\n0 TRLR\n", true),
       "ID=I1 | FN=Zoë | SN=Müller\n",
       "genlist-import: t.ged: the file begins with a UTF-8 byte-order mark but the content is "
       "UTF-16LE; reading it as UTF-16LE\n"},
      {"controls from the file are escaped in messages, long values clipped",
       head("0 @I1@ INDI\n1 FAMC @F\x1B]0;owned\x07@\nx\x1B[2J\xC2\x9B\xE2\x80\xAE\n"
            "1 FAMS "
            "@F\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
            "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3"
            "\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9@\n"),
       "ID=I1\n",
       "genlist-import: t.ged:7: line skipped: it is not LEVEL [@ID@] TAG [VALUE]: "
       "x\\x1b[2J\\u009b\\u202e\n"
       "genlist-import: t.ged:6: FAMC @F\\x1b]0;owned\\x07@ is not the identifier of any family "
       "record; the link is dropped\n"
       "genlist-import: t.ged:8: FAMS "
       "@F\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...@ is not the identifier of any "
       "family record; the link is dropped\n"},
      {"identifiers with blanks",
       head("0 @I 1@ INDI\n1 NAME A /One/\n1 FAMS @F1@\n0 @I_1@ INDI\n1 NAME B /Under/\n"
            "0 @I3@ INDI\n1 NAME C /Child/\n1 FAMC @F1@\n0 @I\t4@ INDI\n1 FAMC @F1@\n"
            "0 @F1@ FAM\n1 HUSB @I 1@\n1 WIFE @I\t4@\n1 CHIL @I3@\n"),
       "ID=I_1_2 | FN=A | SN=One | SP=I_4\nID=I_1 | FN=B | SN=Under\n"
       "ID=I3 | FN=C | SN=Child | FA=I_1_2 | MO=I_4\nID=I_4 | FA=I_1_2 | MO=I_4\n",
       "genlist-import: t.ged:5: the identifier @I 1@ is written as I_1_2, since I_1 names another "
       "individual\n"
       "genlist-import: t.ged: 2 identifiers have blanks or control characters; they are written "
       "as _\n"},
  };
  return kCases;
}

// Returns a reference into the static table, so it stays valid for the rest of the test program.
const Case& named(std::string_view name) {
  for (const Case& c : cases()) {
    if (c.name == name) return c;
  }
  // An unknown name fails the test without stopping it. Since a reference must be returned all the
  // same, the first case stands in, and checks made after this may fail too; this message is the
  // one to read first.
  ADD_FAILURE() << "no case " << name;
  return cases()[0];
}

TEST(ImportGedcom, Fixtures) {
  for (const Case& c : cases()) {
    const Converted got = convert(c.ged);
    // Warnings, cut values and dropped links leave ok true. It is false in the tests of UTF-32 and
    // of text that does not begin with a header, where nothing is written.
    EXPECT_TRUE(got.result.ok) << c.name;
    EXPECT_EQ(dump(got.out), c.blocks) << c.name;
    EXPECT_EQ(got.diag, c.diag) << c.name;
  }
}

TEST(ImportGedcom, FixturesSplitIntoPartsReadTheSame) {
  // Parts of a byte or more: every level-0 line where a part may start starts one.
  ImportOptions split;
  // Both settings are needed: several threads to share the work, and a minimum part size small
  // enough that texts of a few hundred bytes are divided at all.
  split.threads = 4;
  split.min_part_bytes = 1;
  for (const Case& c : cases()) {
    const Converted got = convert(c.ged, "t.ged", split);
    EXPECT_EQ(dump(got.out), c.blocks) << c.name;
    EXPECT_EQ(got.diag, c.diag) << c.name;
  }
  // The baseline for the inputs below. They have no fixed expected text; what is asked is that a
  // split reading gives what one thread gives.
  ImportOptions one_thread;
  one_thread.threads = 1;
  // Different minimum sizes move the places where parts may begin, so that they fall before,
  // inside and after the records of these short inputs. The inputs put trouble at such places:
  // blank lines before the header, line ends of two characters that a boundary could separate,
  // records after the trailer, a header that is not first, and a later header that changes how
  // "@@" is read in text before it.
  for (const std::size_t min_part :
       {std::size_t{1}, std::size_t{7}, std::size_t{40}, std::size_t{100}}) {
    split.min_part_bytes = min_part;
    for (const std::string& ged :
         {std::string("\n\n\n\n\n\n0 HEAD\n0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n"),
          std::string("0 HEAD\r\n0 @I1@ INDI\r\n0 TRLR\r\n0 @I2@ INDI\r\n0 @I3@ INDI\r\n"),
          std::string("0 HEAD\n\r0 @I1@ INDI\n\r1 NAME A /B/\n\r0 TRLR\n\r"),
          std::string("0 HEAD\n0 TRLR\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n0 @I9@ INDI\n"),
          std::string("Dear family,\n0 HEAD\n0 TRLR\n"),
          // A second header, late in the file, still decides how escapes read.
          std::string(
              "0 HEAD\n0 @I1@ INDI\n1 NAME @@a /B@@c/\n0 HEAD\n1 GEDC\n2 VERS 7.0\n0 TRLR\n")}) {
      const Converted one = convert(ged, "t.ged", one_thread);
      const Converted got = convert(ged, "t.ged", split);
      // Compares the raw output and not its dump, so the section after the person blocks is held
      // to the same bytes as well.
      EXPECT_EQ(got.out, one.out) << min_part << ": " << ged;
      EXPECT_EQ(got.diag, one.diag) << min_part << ": " << ged;
    }
  }
}

TEST(ImportGedcom, FixturesOnTheGeneralPathReadTheSame) {
  // Empty braces stand for default options, so these runs differ from those of the Fixtures test
  // in the cap alone.
  const Way general{{}, true};
  for (const Case& c : cases()) {
    const Converted got = convert(c.ged, "t.ged", general);
    EXPECT_EQ(dump(got.out), c.blocks) << c.name;
    EXPECT_EQ(got.diag, c.diag) << c.name;
  }
}

// Identifiers the numbered arrays keep and those they leave to the table, side by side: links,
// repeats and their warnings come out as the table alone gives them.
TEST(ImportGedcom, NumberedIdentifiersLinkAsTheTableDoes) {
  // Husband and wife are identifiers without their at signs. The caller chooses the family's own
  // identifier too, so that it can repeat one or write the same number with a leading zero.
  auto family = [](const std::string& husband, const std::string& wife, const std::string& id) {
    return "0 @" + id + "@ FAM\n1 HUSB @" + husband + "@\n1 WIFE @" + wife + "@\n";
  };
  // The identifier is also the surname, which keeps records apart in the output even where two
  // share one identifier. Each person has one family link and one link to note N1, so links of two
  // kinds are looked up per record.
  auto person = [](const std::string& id, const std::string& fams) {
    return "0 @" + id + "@ INDI\n1 NAME A /" + id + "/\n1 FAMS @" + fams + "@\n1 NOTE @N1@\n";
  };
  struct IdCase {
    const char* name;
    std::string body;
  };
  std::string many_prefixes, far_numbers, mixed;
  // The letter and the length of the prefix change together: k = 0 gives "A1", k = 1 "BB1", and k
  // = 11 twelve times L before the 1. Each person is added twice in a row, so each prefix also has
  // a repeated identifier to warn about.
  for (int k = 0; k < 12; ++k) {
    const std::string prefix(static_cast<std::size_t>(k + 1), static_cast<char>('A' + k));
    many_prefixes += person(prefix + "1", "F1") + person(prefix + "1", "F1");
  }
  many_prefixes += family("A1", "LLLLLLLLLLLL1", "F1");
  // Identifiers of one prefix with numbers far apart: 4999 and 5000 next to each other, the
  // largest number of nine digits and the smallest of ten. I999999999 comes twice, so that a
  // repeat is met among the large numbers.
  for (const std::string id : {"I1", "I999999999", "I5000", "I4999", "I1000000000", "I999999999"}) {
    far_numbers += person(id, "F7");
  }
  // F7 and F07 are different identifiers although their numbers are equal. The people name F7 as
  // their family, so a reading that took the two for one would show in their spouse lines.
  far_numbers += family("I999999999", "I5000", "F7") + family("I1000000000", "I1", "F07");
  // I1, I01 and "I 1" have to stay three identifiers, and so do 1 and 01. F1 and N1 are here
  // identifiers of people as well as of a family and a note, and I1 comes a second time.
  for (const std::string id : {"I1", "I01", "I 1", "1", "01", "I_1", "@", "F1", "I1", "N1"}) {
    mixed += person(id, "F1");
  }
  mixed += family("I01", "1", "F1") + family("I1", "F1", "F1");
  const IdCase kCases[] = {
      {"more prefixes than arrays, each identifier twice", many_prefixes},
      {"numbers beyond the arrays' budget, and nine digits", far_numbers},
      {"leading zeros, blanks, no prefix and one identifier for two kinds", mixed},
  };
  const Way general{{}, true};
  ImportOptions split;
  split.threads = 3;
  split.min_part_bytes = 16;
  for (const IdCase& c : kCases) {
    const std::string ged = "0 HEAD\n" + c.body + "0 @N1@ NOTE A note\n0 TRLR\n";
    const Converted table = convert(ged, "t.ged", general);
    // Guards the comparison itself. Each body repeats an identifier, so the baseline must have a
    // warning; without this check two conversions that both lost their messages would pass as
    // equal.
    EXPECT_NE(table.diag.find("is used again"), std::string::npos) << c.name;
    for (const ImportOptions& options : {ImportOptions{}, split}) {
      const Converted got = convert(ged, "t.ged", options);
      EXPECT_EQ(got.out, table.out) << c.name;
      EXPECT_EQ(got.diag, table.diag) << c.name;
    }
  }
}

// The line a broken FAMC or FAMS link is warned at, which is counted again from its record's
// start: with every kind of line end, blank and broken lines before it, a FAMC that is no
// pointer before the first that is, and the text read in parts.
TEST(ImportGedcom, BrokenFamilyLinksAreWarnedAtTheirLines) {
  // The warnings field lists the expected links, each cut off after its identifier and followed by
  // a bar. An empty string would mean no warning about a link.
  struct LinkCase {
    const char* name;
    std::string body;  // after "0 HEAD\n", lines joined by "\n"
    const char* warnings;
  };
  const LinkCase kCases[] = {
      {"FAMC and FAMS", "0 @I1@ INDI\n1 NAME A\n1 FAMC @F8@\n1 FAMS @F9@",
       "t.ged:4: FAMC @F8@|t.ged:5: FAMS @F9@|"},
      {"after a blank line and a broken one", "0 @I1@ INDI\n\n1 NAME A\nbroken\n1 FAMS @F9@",
       "t.ged:6: FAMS @F9@|"},
      {"the first FAMC that is a pointer", "0 @I1@ INDI\n1 FAMC none\n1 FAMC\n1 FAMC @F8@",
       "t.ged:5: FAMC @F8@|"},
      {"below a long note", "0 @I1@ INDI\n1 NOTE a\n2 CONC b\n2 CONT c\n1 FAMC  @F8@ ",
       "t.ged:6: FAMC @F8@|"},
      {"in the second individual",
       "0 @I1@ INDI\n1 FAMC @F1@\n0 @I2@ INDI\n1 NAME B\n1 FAMS @F7@\n0 @F1@ FAM",
       "t.ged:6: FAMS @F7@|"},
  };
  ImportOptions split;
  split.threads = 3;
  split.min_part_bytes = 8;
  for (const LinkCase& c : kCases) {
    // The line numbers expected are the same for the four line ends: a pair of characters counts
    // as one line end, whichever comes first.
    for (const char* end : {"\n", "\r\n", "\r", "\n\r"}) {
      std::string ged = "0 HEAD\n" + c.body + "\n0 TRLR\n";
      std::string with_ends;
      for (const char ch : ged) {
        if (ch == '\n') {
          with_ends += end;
        } else {
          with_ends += ch;
        }
      }
      for (const Way& way : {Way{}, Way{split}, Way{{}, true}}) {
        const Converted got = convert(with_ends, "t.ged", way);
        // Each warning about a link, to its identifier.
        std::string warned;
        // Walks the messages by their file name, not by line, and searches on from one character
        // past the last match so that the same place is not found again.
        for (std::size_t at = got.diag.find("t.ged:"); at != std::string::npos;
             at = got.diag.find("t.ged:", at + 1)) {
          // Finds the second at sign after the position, the one that closes the identifier. A
          // message about a skipped line is caught as well, since it quotes the form LEVEL [@ID@];
          // its piece ends at "[@ID@", has no FAM in it and is left out by the test below.
          const std::size_t close = got.diag.find('@', got.diag.find('@', at) + 1);
          const std::string line = got.diag.substr(at, close + 1 - at);
          if (line.find(" FAM") != std::string::npos) warned += line + "|";
        }
        // Names the line end in a failure by its first character, with a plus if a second follows:
        // "\r\n" is shown as CR+, "\n\r" as LF+ and "\r" as CR.
        EXPECT_EQ(warned, c.warnings) << c.name << ", line end " << (end[0] == '\r' ? "CR" : "LF")
                                      << (end[1] != '\0' ? "+" : "") << ", " << way.options.threads
                                      << (way.general ? ", general" : "");
      }
    }
  }
}

TEST(ImportGedcom, Counts) {
  // The "values cut and links dropped" case: one place cut; dropped are the long own
  // identifier, the links to it (I1's mother, the 15-byte individual's spouse) and the link to
  // the 15-byte one (I1's father).
  const Converted got = convert(named("values cut and links dropped").ged);
  // A person written without an identifier still counts as an individual, so the one whose own
  // identifier is too long is among the three.
  EXPECT_EQ(got.result.individuals, 3u);
  EXPECT_EQ(got.result.values_cut, 1u);
  // Links dropped because an identifier does not fit their line are counted here but have no
  // message: the expected messages of this case tell of the cut place and the long identifier
  // alone. A caller that reports losses needs this count as well as the messages.
  EXPECT_EQ(got.result.links_dropped, 4u);
  // A pointer at nothing counts as a dropped link too.
  const Converted broken = convert(named("families with missing partners").ged);
  // These two are HUSB @I99@ and FAMS @F9@, both with a message. A family that simply names no
  // husband drops nothing, so the empty father of one child and the empty spouse of the mother add
  // nothing to the count.
  EXPECT_EQ(broken.result.links_dropped, 2u);
  EXPECT_EQ(broken.result.values_cut, 0u);
}

TEST(ImportGedcom, LongValuesAreWrittenAsTheWholeValueWouldBe) {
  // Values are joined from their CONC lines only as far as their line can show: each must be
  // written, and counted as cut or not, exactly as the whole joined value is. One individual
  // has it as a note and as a place (lines of 148 and 88 bytes), one links to a NOTE record.
  auto marks = [](std::size_t n) {
    std::string m;
    // The two bytes are U+0301, the combining acute accent. One letter followed by marks(60) is
    // thus a single visible character of 1 + 60 * 2 = 121 bytes, enough to lie across the place
    // where a line is cut.
    for (std::size_t k = 0; k < n; ++k) m += "\xCC\x81";
    return m;
  };
  // Made with a count, because a string built from the literal "\0" would end at its first byte
  // and be empty.
  const std::string nul(1, '\0');
  auto repeat = [](std::string_view unit, std::size_t n) {
    std::string r;
    for (std::size_t k = 0; k < n; ++k) r += unit;
    return r;
  };
  const std::string_view kOverride = "\xE2\x80\xAE";  // U+202E, blanked as one character
  const struct {
    std::string_view name;
    // The first piece stands on the line of the tag itself, and each later one becomes a CONC
    // line. Where a piece ends therefore decides what the import has at hand when it judges
    // whether the line is already full.
    std::vector<std::string> pieces;
  } kCases[] = {
      {"leading blanks, tabs, controls and zero bytes",
       {std::string(300, ' '), "\t\x01" + nul + nul + "text", " more"}},
      {"blanks past the limit and nothing after them",
       {std::string(148, 'b'), std::string(500, ' ')}},
      {"blanks past the limit, then one letter",
       {std::string(147, 'b') + std::string(500, ' '), "x"}},
      {"blanks from the limit on, then a letter of two bytes",
       {std::string(150, 'c'), std::string(300, ' ') + "\xC3\xA9"}},
      {"a cluster across the limit", {std::string(140, 'd'), "e" + marks(60), "f"}},
      {"a cluster across the margin", {std::string(146, 'd') + "e" + marks(3), "g"}},
      {"two-byte letters across the limit",
       {std::string(87, 'e') + "\xC3\xA9\xC3\xA9",
        std::string(60, 'e') + "\xC3\xA9\xC3\xA9\xC3\xA9"}},
      {"zero bytes around the limit",
       {std::string(86, 'f') + nul + nul + nul + "gh", std::string(58, 'f') + nul + nul + "ijk"}},
      {"controls around the limit", {std::string(147, 'g') + "\x01\x02", "h\t"}},
      {"at signs escaped across pieces",
       {std::string(140, 'h') + "@@", "@@" + std::string(20, 'i')}},
      {"leading overrides, then text", {repeat(kOverride, 200) + "a", repeat(kOverride, 50), "b"}},
      {"a window full of C1 controls",
       {std::string(20, 'k') + repeat("\xC2\x85", 200), std::string(200, 'l')}},
      {"only bidirectional controls past the limit",
       {std::string(148, 'm'), repeat(kOverride, 100) + repeat("\xE2\x81\xA6", 100)}},
      {"overrides from within the window on, then a letter",
       {std::string(100, 'm') + repeat(kOverride, 160), "x"}},
      {"an ampersand at the limit", {std::string(146, 'p') + "&<", ">" + std::string(30, 'q')}},
      {"continuation lines", {"first"}},
      {"long", {std::string(5000, 'j')}},
  };
  for (const auto& c : kCases) {
    // The same pieces are laid out for three places. PLAC is at level 2, so its CONC lines are at
    // level 3; a NOTE record is at level 0, so its own are at level 1. The individual's note at
    // level 1 is derived from the first layout further down.
    std::string value_lines = c.pieces[0];
    std::string whole;
    std::string record_lines = c.pieces[0];
    for (std::size_t k = 0; k < c.pieces.size(); ++k) {
      std::string piece = c.pieces[k];
      // Undoes the escaping as the import must for a file of version 5.5.1, where "@@" stands for
      // one at sign anywhere in a value. Going on from at + 1 keeps the sign just left from being
      // paired again: "@@@@" becomes "@@", not "@". It is done piece by piece, before joining, so
      // the two signs that meet at a join stay two: 140 letters, "@@" and 20 letters.
      for (std::size_t at = piece.find("@@"); at != std::string::npos;
           at = piece.find("@@", at + 1)) {
        piece.erase(at, 1);
      }
      whole += piece;
      // The first piece already opens both line texts; it is in this loop so that its escapes are
      // undone and it is added to the whole value.
      if (k == 0) continue;
      value_lines += "\n3 CONC " + c.pieces[k];
      record_lines += "\n1 CONC " + c.pieces[k];
    }
    std::string note_lines = value_lines;
    // Moves the continuation lines from level 3 to level 2, for a note that is itself at level 1.
    // The search may start again at the same place, since the text just put there no longer
    // matches.
    for (std::size_t at = note_lines.find("\n3 "); at != std::string::npos;
         at = note_lines.find("\n3 ", at)) {
      note_lines.replace(at, 3, "\n2 ");
    }
    // This case needs tags other than CONC, so its lines are written out by hand for each level.
    // CONT joins with a space and CONC with nothing; of the two blanks in "CONC  third" the first
    // separates tag from value and the second belongs to the value. The SOUR line between them
    // does not end the value, so "fourth" is still joined: "first second thirdfourth".
    if (c.name == "continuation lines") {
      note_lines += "\n2 CONT second\n2 CONC  third\n2 SOUR @S1@\n2 CONC fourth";
      record_lines += "\n1 CONT second\n1 CONC  third\n1 SOUR @S1@\n1 CONC fourth";
      value_lines += "\n3 CONT second\n3 CONC  third\n3 SOUR @S1@\n3 CONC fourth";
      whole += " second thirdfourth";
    }
    std::string body = "0 @I1@ INDI\n1 NOTE ";
    body += note_lines;
    body += "\n1 BIRT\n2 PLAC ";
    body += value_lines;
    body += "\n0 @I2@ INDI\n1 NOTE @N1@\n0 @N1@ NOTE ";
    body += record_lines;
    body += "\n";
    const std::string ged = head(body);
    // The expected output is made by the block writer itself from the whole joined value, so the
    // test needs no limits or cutting rules of its own. The fields not set here stay empty, as
    // they are in the converted records.
    KvrValues first{}, second{};
    first[static_cast<std::size_t>(KvrLine::kId)] = "I1";
    first[static_cast<std::size_t>(KvrLine::kNote)] = whole;
    first[static_cast<std::size_t>(KvrLine::kBirthPlace)] = whole;
    second[static_cast<std::size_t>(KvrLine::kId)] = "I2";
    second[static_cast<std::size_t>(KvrLine::kNote)] = whole;
    Writer expected;
    std::string scratch;
    const std::size_t cut = write_block(first, false, expected, scratch).cut +
                            write_block(second, false, expected, scratch).cut;
    // Part of the comparison, since the converted output holds the end-of-data line too. With no
    // family, nickname, suffix or burial in the input, nothing follows that line.
    write_end_of_data(expected);
    const Converted got = convert(ged);
    EXPECT_EQ(got.out, expected.str()) << c.name;
    // The bytes alone do not show whether a value was cut or just ended there. A value whose part
    // past the limit is blank is the telling case: stopping early must not count as a cut if the
    // whole value would not.
    EXPECT_EQ(got.result.values_cut, cut) << c.name;
  }
}

TEST(ImportGedcom, EveryLineEndAndIndentingReadsTheSame) {
  const std::string lf = named("every field").ged;
  // Rewrites the text of the "every field" case with another line end and with blanks before each
  // line according to its level. It relies on that text having "\n" after each line, the last
  // included, and a level of one digit as the first character.
  auto with_ends = [&lf](std::string_view end, std::string_view indent_per_level) {
    std::string out;
    std::size_t pos = 0;
    while (pos < lf.size()) {
      const std::size_t nl = lf.find('\n', pos);
      const std::string line = lf.substr(pos, nl - pos);
      // The digit itself gives the depth: a line at level 2 with an indent of two blanks gets
      // four, and one at level 0 gets none.
      for (int l = 0; l < line[0] - '0'; ++l) out += indent_per_level;
      out += line;
      out += end;
      pos = nl + 1;
    }
    return out;
  };
  const std::string expected = dump(convert(lf).out);
  // Fatal, because the variants below are compared with this dump: if the plain form were wrong,
  // their agreeing with it would say nothing.
  ASSERT_EQ(expected, named("every field").blocks);
  for (std::string_view end : {"\r\n", "\r", "\n\r", "\n"}) {
    for (std::string_view indent : {"", "  ", "\t"}) {
      const Converted got = convert(with_ends(end, indent));
      // PrintToString shows the line end and the indent as escapes; printed raw, they would be
      // invisible in the failure message or break it up.
      EXPECT_EQ(dump(got.out), expected) << testing::PrintToString(std::string(end)) << " indent "
                                         << testing::PrintToString(std::string(indent));
      EXPECT_EQ(got.diag, "");
    }
  }
  // Blank lines anywhere, and a line far longer than the standard's 255 bytes.
  const std::string note(5000, 'n');
  const Converted got = convert("\n\n  0 HEAD\n\n1 CHAR UTF-8\n0 @I1@ INDI\n\n1 NOTE " + note +
                                "\n1 SEX M\n0 TRLR\n\n");
  // The long line is read in full and loses text just where the note is written, at 148 bytes. The
  // SEX after it shows that reading went on at the right place.
  EXPECT_EQ(dump(got.out), "ID=I1 | SX=M | GN=" + note.substr(0, 148) + "\n");
  EXPECT_EQ(got.diag,
            "genlist-import: t.ged:8: the general note (NOTE) of @I1@ is longer than 148 bytes as "
            "HTML text and is cut\n");
}

TEST(ImportGedcom, TheSameNamesInEveryCharacterSet) {
  // One expected text for all the encodings. For the decomposed UTF-8 and the ANSEL case this asks
  // for more than decoding: a letter and its separate mark have to come out as one composed
  // character.
  const std::string expected = "ID=I1 | FN=Søren | MN=Élise | SN=Kjær | BP=Århus\n";
  struct Encoded {
    std::string_view name;
    std::string ged;
  };
  // Shared by the Windows-1252 and the ISO-8859-1 case, as the two sets give these four letters
  // the same bytes. The hexadecimal numbers in braces are turned into bytes by from_notation().
  const std::string latin1_body =
      "0 @I1@ INDI\n1 NAME S{F8}ren {C9}lise /Kj{E6}r/\n1 BIRT\n2 PLAC {C5}rhus\n0 TRLR\n";
  const std::string utf8_body =
      "0 @I1@ INDI\n1 NAME Søren Élise /Kjær/\n1 BIRT\n2 PLAC Århus\n0 TRLR\n";
  // The byte-order mark is a literal of its own because a hexadecimal escape takes in as many
  // hexadecimal digits as follow: "\xBF0" would swallow the 0 of "0 HEAD". In ANSEL a mark stands
  // before its letter, in decomposed Unicode after it, and both orders are here.
  const Encoded kCases[] = {
      {"UTF-8", "0 HEAD\n1 CHAR UTF-8\n" + utf8_body},
      {"UTF-8 with a mark",
       "\xEF\xBB\xBF"
       "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n"
       "1 NAME Søren Élise /Kjær/\n1 BIRT\n2 PLAC Århus\n0 TRLR\n"},
      {"UTF-8 decomposed",
       "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME S\xC3\xB8ren E\xCC\x81lise "
       "/Kj\xC3\xA6r/\n1 BIRT\n2 PLAC A\xCC\x8Arhus\n0 TRLR\n"},
      {"ANSEL", test::from_notation(
                    "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME S{B2}ren {E2}Elise /Kj{B5}r/\n"
                    "1 BIRT\n2 PLAC {EA}Arhus\n0 TRLR\n")},
      {"Windows-1252", test::from_notation("0 HEAD\n1 CHAR ANSI\n" + latin1_body)},
      {"ISO-8859-1", test::from_notation("0 HEAD\n1 CHAR ISO-8859-1\n" + latin1_body)},
      {"UTF-16LE", "\xFF\xFE" + test::utf16("0 HEAD\n1 CHAR UNICODE\n" + utf8_body, true)},
      {"UTF-16BE", "\xFE\xFF" + test::utf16("0 HEAD\n1 CHAR UNICODE\n" + utf8_body, false)},
  };
  for (const Encoded& c : kCases) {
    const Converted got = convert(c.ged);
    EXPECT_EQ(dump(got.out), expected) << c.name;
    // No message, since header and content agree in each case. A header that contradicts the
    // content gives one, as the table of fixtures shows.
    EXPECT_EQ(got.diag, "") << c.name;
  }
}

TEST(ImportGedcom, UndecodableBytesAreReplacedAndReported) {
  // 0xAF is a byte ANSEL gives no meaning; the marks before their letters show the file is
  // ANSEL all the same.
  const Converted got =
      convert("0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Bad\xAF /M\xE8uller-L\xE8owe/\n0 TRLR\n");
  // The unreadable byte becomes U+FFFD, three bytes in UTF-8, and the letters around it stay. The
  // two marks in the surname are joined to the letters that follow them.
  EXPECT_EQ(dump(got.out), "ID=I1 | FN=Bad\xEF\xBF\xBD | SN=M\xC3\xBCller-L\xC3\xB6we\n");
  EXPECT_EQ(got.diag,
            "genlist-import: t.ged: 1 byte or sequence could not be read as ANSEL and became "
            "U+FFFD\n");
}

TEST(ImportGedcom, Utf32IsRefusedByName) {
  const std::string ged = "0 HEAD\n1 CHAR UTF-32\n0 @I1@ INDI\n0 TRLR\n";
  // The lengths are given because the marks contain zero bytes, at which a string made from the
  // bare literal would end. The little-endian mark begins with FF FE, the whole UTF-16LE mark, so
  // two bytes do not tell them apart. The third input has no mark and must be recognised by its
  // content.
  for (const std::string& bytes :
       {std::string("\xFF\xFE\0\0", 4) + test::utf32(ged, true),
        std::string("\0\0\xFE\xFF", 4) + test::utf32(ged, false), test::utf32(ged, true)}) {
    const Converted got = convert(bytes, "x.ged");
    EXPECT_FALSE(got.result.ok);
    // A refusal leaves the output empty, without even an end-of-data line, so it cannot be taken
    // for a file with no people in it. A valid file without individuals has ok true instead.
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.diag, "genlist-import: x.ged: UTF-32 is not supported; save the file as UTF-8\n");
  }
}

TEST(ImportGedcom, NotGedcomWritesNothing) {
  struct Input {
    std::string_view name;
    std::string bytes;
  };
  // The texts range from empty to binary, and two are near misses: records with no header, and a
  // HEAD at level 1. They share one message, which has no line number because it concerns the file
  // as a whole. The last input gives its length so that its three zero bytes are kept.
  const Input kCases[] = {
      {"empty", ""},
      {"blank lines", "\n  \n\r\n"},
      {"text", "Dear family,\nhere are the names.\n"},
      {"no header", "0 @I1@ INDI\n1 NAME A /B/\n0 TRLR\n"},
      {"header at level 1", "1 HEAD\n0 TRLR\n"},
      {"a data file", "REC\nID: I1\nEND\nEOF\n"},
      {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0", 11)},
  };
  for (const Input& c : kCases) {
    const Converted got = convert(c.bytes, "x.ged");
    EXPECT_FALSE(got.result.ok) << c.name;
    EXPECT_EQ(got.out, "") << c.name;
    EXPECT_EQ(got.diag,
              "genlist-import: x.ged: not a GEDCOM file (it does not begin with 0 HEAD)\n")
        << c.name;
  }
}

TEST(ImportGedcom, ThreadsWriteTheSameBytesAndWarnings) {
  // Enough individuals for several rounds of batches, with warnings and cuts spread over them.
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  const int n = 30000;
  for (int i = 1; i <= n; ++i) {
    // Identifiers of more than 50 bytes for 7919, 15838 and 23757, too long to be written. Family
    // F7919 names its husband I7919, which is then no record's identifier, so a broken HUSB link
    // comes with it.
    const std::string id =
        i % 7919 == 0 ? std::string(50, 'L') + std::to_string(i) : "I" + std::to_string(i);
    // Two neighbours share a family: 2 and 3 both get F2. The last person, 30000, gets F15001, one
    // past the last family made below, and so has a broken FAMC link.
    ged += "0 @" + id + "@ INDI\n1 NAME Given" + std::to_string(i) + " /Family" +
           std::to_string(i % 97) + "/\n1 FAMC @F" + std::to_string(i / 2 + 1) + "@\n";
    // None of these notes exists. The five of them, from N5003 to N25015, spread warnings over the
    // file, which must come out in the same order on any path.
    if (i % 5003 == 0) ged += "1 NOTE @N" + std::to_string(i) + "@\n";
    // Cut every 6,000th, each cut a warning of its own: rare, so that the later warnings show.
    if (i % 3 == 0) {
      // Inside the test for multiples of 3, a multiple of 2000 is a multiple of 6000, so five
      // people have 90 letters, which are cut. The others have 80 to 87, close to the limit but
      // whole.
      ged += "1 OCCU " +
             std::string(static_cast<std::size_t>(i % 2000 == 0 ? 90 : 80 + i % 8), 'o') + "\n";
    }
  }
  for (int f = 1; f <= n / 2; ++f) {
    ged += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(f) + "@\n";
  }
  ged += "0 TRLR\n";
  ImportOptions one;
  one.threads = 1;
  ImportOptions four;
  four.threads = 4;
  const Converted serial = convert(ged, "t.ged", one);
  const Converted threaded = convert(ged, "t.ged", four);
  EXPECT_EQ(serial.result.individuals, static_cast<std::size_t>(n));
  // This check and the next make sure that the input really produces cuts and dropped links;
  // otherwise the equal counts at the end could be equal zeros.
  EXPECT_GT(serial.result.values_cut, 0u);
  EXPECT_GT(serial.result.links_dropped, 0u);
  EXPECT_NE(serial.diag.find("N5003"), std::string::npos) << serial.diag;
  EXPECT_NE(serial.diag.find("t.ged:20003: the occupation (OCCU) of @I6000@ is longer"),
            std::string::npos)
      << serial.diag;
  // Compared inside EXPECT_TRUE, so that a failure prints the short text and not two outputs of
  // 30000 blocks.
  EXPECT_TRUE(threaded.out == serial.out) << "the threads' output differs";
  EXPECT_EQ(threaded.diag, serial.diag);
  const Converted slow = convert(ged, "t.ged", Way{four, true});
  EXPECT_TRUE(slow.out == serial.out) << "the general path's output differs";
  EXPECT_EQ(slow.diag, serial.diag);
  // The counts are checked as well as the text, because they are results of their own: a count
  // lost when several threads share the work would not show in the bytes.
  EXPECT_EQ(threaded.result.values_cut, serial.result.values_cut);
  EXPECT_EQ(threaded.result.links_dropped, serial.result.links_dropped);
  EXPECT_EQ(threaded.result.individuals, serial.result.individuals);
}

// A masked person's SEX keeps its first character as the line shows it: what the line loses at
// its start (blanks, control characters) is not that character, on the fast path or the general,
// with the values joined as far as the line shows or whole.
TEST(ImportGedcom, PrivateSexKeepsTheFirstCharacterTheLineShows) {
  const std::string ged = head(
      "0 @I1@ INDI\n1 SEX \001M\n0 @I2@ INDI\n1 SEX  F\n0 @I3@ INDI\n1 SEX \xC2\x85X\n"
      "0 @I4@ INDI\n1 SEX \tM\n0 @I5@ INDI\n1 SEX \xC3\xA9t\n0 @I6@ INDI\n1 SEX U\n");
  ImportOptions options;
  // None of the six records has a date or an event, so with the rule on they are all masked, and
  // "Living" is written although no NAME was given.
  options.privacy = PrivacyRule{110, 2026};
  const Way general{options, true};
  // In I1 to I4 something precedes the letter: a control byte, a second blank, the C1 control
  // U+0085 and a tab. I5 shows that a character is kept and not a byte: its first letter is two
  // bytes long, and both are written.
  const std::string expected =
      "ID=I1 | FN=Living | SX=M\nID=I2 | FN=Living | SX=F\nID=I3 | FN=Living | SX=X\n"
      "ID=I4 | FN=Living | SX=M\nID=I5 | FN=Living | SX=\xC3\xA9\nID=I6 | FN=Living | SX=U\n";
  EXPECT_EQ(dump(convert(ged, "t.ged", options).out), expected);
  EXPECT_EQ(dump(convert(ged, "t.ged", general).out), expected);
  ImportOptions whole = options;
  // Turns off the shortcut of joining a value just as far as its line shows. The start of the
  // value must be the same either way, on both code paths.
  whole.whole_values = true;
  EXPECT_EQ(dump(convert(ged, "t.ged", whole).out), expected);
  EXPECT_EQ(dump(convert(ged, "t.ged", Way{whole, true}).out), expected);
}

// Under PathCap(VectorLevel::kPortable) every reading of the lines takes the scanners' portable
// twins: the walk of each part, the records read again, the CONC and CONT runs of a value and of
// a date, the notes. No vector scanner is made then, one is without the cap, and the output and
// messages are the same, whatever the line ends and however many threads share the work.
TEST(ImportGedcom, LineScannersAnswerToTheSwitch) {
  const std::string lf = head(
      "0 @I1@ INDI\n1 NAME Anna /Lund/\n1 BIRT\n2 DATE 2 FEB\n3 CONC  1990\n2 PLAC Lund,\n"
      "3 CONT Skåne\n1 NOTE @N1@\n1 FAMS @F1@\n1 FAMC @F9@\n"
      "0 @I2@ INDI\n1 NAME Erik /Berg/\n1 DEAT\n2 DATE 1870\n3 CONT ABT\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 DATE 1890\n"
      "0 @N1@ NOTE A note\n1 CONC  in two\n1 CONT lines\n");
  // The same text with "\r\n" for each "\n", which gives the scanners a second form of line end to
  // stop at. Both texts are kept in variables so that the loop below can point at them.
  const std::string crlf = [&lf] {
    std::string s;
    for (const char c : lf) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return s;
  }();
  ImportOptions one_thread;
  one_thread.threads = 1;
  ImportOptions split;
  split.threads = 4;
  split.min_part_bytes = 1;
  // Copied from split once that is complete, so the masked run is also divided into parts and
  // differs from it in the privacy rule alone.
  ImportOptions masked = split;
  masked.privacy = PrivacyRule{110, 2026};
  for (const std::string* ged : {&lf, &crlf}) {
    for (const ImportOptions* options : {&one_thread, &split, &masked}) {
      const std::string what = (ged == &lf ? "LF, " : "CR LF, ") +
                               std::to_string(options->threads) + " threads" +
                               (options->privacy ? ", private" : "");
      // Clears the record of earlier vector scans, including those of the previous round. Without
      // this the check after the capped run would report scans that the run did not make.
      forget_vector_scans();
      // Declared outside the inner block so that it outlives the cap. The cap has to be gone
      // before the second conversion, which would otherwise run on the portable scanners too and
      // make the comparison empty.
      Converted portable;
      {
        const PathCap cap(VectorLevel::kPortable);
        portable = convert(*ged, "t.ged", *options);
      }
      // Has to come before the conversion without the cap, which may set the record again.
      EXPECT_FALSE(vector_scans_taken()) << what;
      const Converted vector = convert(*ged, "t.ged", *options);
      // Compared with the machine's ability and not simply with true: without SSE2 no vector scan
      // is expected even with the cap gone. Where SSE2 is usable, this proves that the two outputs
      // compared below come from different scanners.
      EXPECT_EQ(vector_scans_taken(), can_use(VectorLevel::kSse2)) << what;
      EXPECT_TRUE(portable.result.ok) << what;
      EXPECT_EQ(portable.out, vector.out) << what;
      EXPECT_EQ(portable.diag, vector.diag) << what;
    }
  }
}

TEST(ImportGedcom, PrivateMasksTheLivingAndTheRestricted) {
  // Both masked people have a value in every field a block holds; only their identifier,
  // surname, sex and links are written, with "Living" for a first name. Of a person shown,
  // the events and attributes marked private are left out.
  const std::string ged = head(
      "0 @I1@ INDI\n1 NAME Anna Maria /Lund/\n1 SEX F\n1 BIRT\n2 DATE 2 FEB 1801\n"
      "2 PLAC Lund\n1 DEAT\n2 DATE 1870\n1 FAMS @F1@\n"
      "0 @I2@ INDI\n1 NAME Erik Johan /Berg/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1990\n"
      "2 PLAC Malmö\n2 NOTE born at home\n1 DEAT\n2 PLAC nowhere yet\n1 BURI\n2 PLAC Ystad\n"
      "2 NOTE family grave\n1 EDUC Lund University\n1 OCCU Baker\n1 RELI Lutheran\n"
      "1 NOTE @N1@\n1 RESN privacy\n1 FAMC @F1@\n1 FAMS @F2@\n"
      "0 @I3@ INDI\n1 NAME Per /Berg/\n1 SEX M\n1 BIRT\n2 DATE ABT 1988\n2 PLAC Malmö\n"
      "1 OCCU Carpenter\n1 FAMS @F2@\n"
      "0 @I4@ INDI\n1 NAME Olof /Lund/\n1 BIRT\n2 DATE 1799\n2 PLAC Lund\n2 RESN confidential\n"
      "1 DEAT\n2 DATE 1850\n2 PLAC Ystad\n1 OCCU Smith\n2 RESN PRIVACY\n1 RELI Lutheran\n"
      "2 RESN locked\n"
      "0 @N1@ NOTE a private note\n"
      "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n"
      "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I2@\n");
  ImportOptions options;
  options.privacy = PrivacyRule{110, 2026};
  const Converted got = convert(ged, "t.ged", options);
  // I1 is shown, born in 1801. I2 and I3 are masked but keep surname, sex and links, so the family
  // can still be followed through them. I4 is shown without the birth marked confidential and
  // without the occupation marked PRIVACY, in capitals; "locked" is not a private mark, so the
  // religion stays.
  EXPECT_EQ(dump(got.out),
            "ID=I1 | FN=Anna | MN=Maria | SN=Lund | SX=F | BD=2 FEB 1801 | BP=Lund | DD=1870\n"
            "ID=I2 | FN=Living | SN=Berg | SX=M | MO=I1 | SP=I3\n"
            "ID=I3 | FN=Living | SN=Berg | SX=M | SP=I2\n"
            "ID=I4 | FN=Olof | SN=Lund | DD=1850 | DP=Ystad | RE=Lutheran\n");
  EXPECT_EQ(got.diag, "");
  // A masked person is counted once, under one reason. I2, born in 1990, has a RESN of privacy and
  // is counted as restricted; I3, with no mark and a birth about 1988, is counted as presumed
  // living.
  EXPECT_EQ(got.result.masked_living, 1u);
  EXPECT_EQ(got.result.masked_restricted, 1u);
  EXPECT_TRUE(got.result.privacy);
  // Without the rule every value is written, and nothing is counted as masked.
  const Converted open = convert(ged);
  // Converting the same text without the rule shows that the values left out above were read
  // correctly and were held back by the rule, not lost in parsing.
  EXPECT_NE(dump(open.out).find("ID=I2 | FN=Erik | MN=Johan | SN=Berg | SX=M | BD=3 MAR 1990"),
            std::string::npos)
      << dump(open.out);
  EXPECT_NE(dump(open.out).find("ID=I4 | FN=Olof | SN=Lund | BD=1799 | BP=Lund | DD=1850 | "
                                "DP=Ystad | OC=Smith | RE=Lutheran\n"),
            std::string::npos)
      << dump(open.out);
  EXPECT_FALSE(open.result.privacy);
  EXPECT_EQ(open.result.masked_living + open.result.masked_restricted, 0u);
}

TEST(ImportGedcom, PrivateLeavesOutWhatTheFileMarksAndWhatIdentifiersSay) {
  // Each case under the rule (today in 2026), and the warnings it gives, which are the same
  // without the rule.
  static const Case kCases[] = {
      {"notes marked private are left out, wherever the mark is",
       head("0 @I1@ INDI\n1 NAME Olof /Lund/\n1 BIRT\n2 DATE 1800\n2 NOTE @N1@\n"
            "1 DEAT\n2 DATE 1870\n2 NOTE died at home\n3 RESN privacy;locked\n"
            "1 BURI\n2 PLAC Ystad\n2 NOTE @N2@\n3 RESN PRIVACY\n"
            "1 NOTE a family secret\n2 CONT told by all\n2 RESN confidential\n"
            "0 @I2@ INDI\n1 NAME Eva /Lund/\n1 DEAT\n2 NOTE in the war\n3 RESN locked\n"
            "1 NOTE @N3@\n"
            "0 @N1@ NOTE born out of wedlock\n1 RESN confidential\n"
            "0 @N2@ NOTE a pauper's grave\n"
            "0 @N3@ NOTE kept\n1 RESN locked\n"),
       "ID=I1 | FN=Olof | SN=Lund | BD=1800 | DD=1870 | UP=Ystad\n"
       "ID=I2 | FN=Eva | SN=Lund | DN=in the war | GN=kept\n",
       ""},
      {"a note link under a private event or note still warns",
       head("0 @I1@ INDI\n1 NAME Olof /Lund/\n1 BIRT\n2 DATE 1800\n2 RESN privacy\n"
            "2 NOTE @N9@\n1 DEAT\n1 NOTE @N8@\n2 RESN confidential\n"),
       "ID=I1 | FN=Olof | SN=Lund\n",
       "genlist-import: t.ged:10: NOTE @N9@ is not the identifier of any note record; the note "
       "is left out\n"
       "genlist-import: t.ged:12: NOTE @N8@ is not the identifier of any note record; the note "
       "is left out\n"},
      {"a masked person's sex keeps its first character",
       head("0 @I1@ INDI\n1 NAME Jan /Berg/\n1 SEX Male, born 1990 in Leeds\n"
            "1 BIRT\n2 DATE 1990\n"
            "0 @I2@ INDI\n1 NAME Ida /Berg/\n1 SEX \xC3\xA9tait f\xC3\xA9minine\n"
            "1 BIRT\n2 DATE 1991\n"
            "0 @I3@ INDI\n1 NAME Per /Berg/\n1 SEX Male\n1 DEAT\n"),
       "ID=I1 | FN=Living | SN=Berg | SX=M\n"
       "ID=I2 | FN=Living | SN=Berg | SX=\xC3\xA9\n"
       "ID=I3 | FN=Per | SN=Berg | SX=Male\n",
       ""},
      {"a masked person's identifier other than a plain numbered one is replaced everywhere",
       head("0 @I1@ INDI\n1 NAME Karl /Smith/\n1 BIRT\n2 DATE 1800\n1 DEAT\n1 FAMS @F1@\n"
            "0 @I_John_Smith_born_1990_in_Leeds@ INDI\n1 NAME John /Smith/\n1 SEX M\n"
            "1 BIRT\n2 DATE 1990\n1 FAMC @F1@\n1 FAMS @F2@\n"
            "0 @L1@ INDI\n1 NAME Eve /Ek/\n1 BIRT\n2 DATE 1991\n"
            "0 @Ann.1990@ INDI\n1 NAME Ann /Smith/\n1 SEX F\n1 BIRT\n2 DATE 1990\n"
            "1 FAMS @F2@\n"
            "0 @Kid.1@ INDI\n1 NAME Bo /Smith/\n1 BIRT\n2 DATE 1850\n1 DEAT\n1 FAMC @F2@\n"
            "0 INDI\n1 NAME Nemo /Smith/\n"
            "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I_John_Smith_born_1990_in_Leeds@\n"
            "0 @F2@ FAM\n1 HUSB @I_John_Smith_born_1990_in_Leeds@\n1 WIFE @Ann.1990@\n"
            "1 CHIL @Kid.1@\n"),
       // John's own identifier is too long for a link line, L2 is not: his links are kept,
       // though without the rule they are dropped. L1 is taken, so the first one made is L2.
       "ID=I1 | FN=Karl | SN=Smith | BD=1800\n"
       "ID=L2 | FN=Living | SN=Smith | SX=M | FA=I1 | SP=L3\n"
       "ID=L1 | FN=Living | SN=Ek\n"
       "ID=L3 | FN=Living | SN=Smith | SX=F | SP=L2\n"
       "ID=Kid.1 | FN=Bo | SN=Smith | BD=1850 | FA=L2 | MO=L3\n"
       "FN=Living | SN=Smith\n",
       "genlist-import: t.ged:34: INDI record without an identifier; nothing can link to it\n"},
      {"only a plain numbered identifier of a masked person is kept",
       head("0 @I_Jane_Doe_1990@ INDI\n1 NAME Jane /Doe/\n1 BIRT\n2 DATE 1990\n1 FAMS @F1@\n"
            "0 @I0042@ INDI\n1 NAME Per /Doe/\n1 BIRT\n2 DATE 1989\n1 FAMS @F1@\n"
            "0 @P12@ INDI\n1 NAME Ola /Doe/\n1 BIRT\n2 DATE 2015\n1 FAMC @F1@\n"
            "0 @ABCDEFGH123456789@ INDI\n1 NAME Kim /Doe/\n1 BIRT\n2 DATE 2016\n"
            "0 @ABCDEFGHI1@ INDI\n1 NAME Kit /Doe/\n1 BIRT\n2 DATE 2017\n"
            "0 @I1234567890@ INDI\n1 NAME Kai /Doe/\n1 BIRT\n2 DATE 2018\n"
            "0 @JaneDoe@ INDI\n1 NAME Jo /Doe/\n1 BIRT\n2 DATE 2019\n"
            "0 @12@ INDI\n1 NAME Al /Doe/\n1 BIRT\n2 DATE 2019\n"
            "0 @I1990Jane@ INDI\n1 NAME Liv /Doe/\n1 BIRT\n2 DATE 2019\n"
            "0 @Jane_Doe@ INDI\n1 NAME Ann /Doe/\n1 BIRT\n2 DATE 1800\n1 DEAT\n"
            "0 @F1@ FAM\n1 HUSB @I0042@\n1 WIFE @I_Jane_Doe_1990@\n1 CHIL @P12@\n"),
       // Eight letters and nine digits are the most kept; a shown person keeps any identifier.
       "ID=L1 | FN=Living | SN=Doe | SP=I0042\n"
       "ID=I0042 | FN=Living | SN=Doe | SP=L1\n"
       "ID=P12 | FN=Living | SN=Doe | FA=I0042 | MO=L1\n"
       "ID=ABCDEFGH123456789 | FN=Living | SN=Doe\n"
       "ID=L2 | FN=Living | SN=Doe\n"
       "ID=L3 | FN=Living | SN=Doe\n"
       "ID=L4 | FN=Living | SN=Doe\n"
       "ID=12 | FN=Living | SN=Doe\n"
       "ID=L5 | FN=Living | SN=Doe\n"
       "ID=Jane_Doe | FN=Ann | SN=Doe | BD=1800\n",
       ""},
      {"a family marked private links nobody through it",
       head("0 @I1@ INDI\n1 NAME Jane /Doe/\n1 BIRT\n2 DATE 1850\n1 DEAT\n1 FAMS @F1@\n"
            "1 FAMS @F2@\n"
            "0 @I2@ INDI\n1 NAME John /Doe/\n1 BIRT\n2 DATE 1850\n1 DEAT\n1 FAMS @F1@\n"
            "0 @I3@ INDI\n1 NAME Ann /Doe/\n1 BIRT\n2 DATE 1880\n1 DEAT\n1 FAMC @F1@\n"
            "0 @I4@ INDI\n1 NAME Bo /Doe/\n1 BIRT\n2 DATE 1881\n1 DEAT\n1 FAMC @F2@\n"
            "0 @I5@ INDI\n1 NAME Eva /Ek/\n1 BIRT\n2 DATE 1850\n1 DEAT\n1 FAMS @F2@\n"
            "0 @F1@ FAM\n1 RESN privacy\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n"
            "0 @F2@ FAM\n1 HUSB @I5@\n1 WIFE @I1@\n1 CHIL @I4@\n1 RESN locked\n"
            "0 @F3@ FAM\n1 HUSB @I3@\n1 RESN confidential\n"),
       // Jane's first family is private: her spouse line through it stays empty; a locked
       // family is published.
       "ID=I1 | FN=Jane | SN=Doe | BD=1850\n"
       "ID=I2 | FN=John | SN=Doe | BD=1850\n"
       "ID=I3 | FN=Ann | SN=Doe | BD=1880\n"
       "ID=I4 | FN=Bo | SN=Doe | BD=1881 | FA=I5 | MO=I1\n"
       "ID=I5 | FN=Eva | SN=Ek | BD=1850 | SP=I1\n",
       ""},
  };
  ImportOptions options;
  // The year is given by the test, not taken from the clock, so the people masked here stay the
  // same whenever the test is run.
  options.privacy = PrivacyRule{110, 2026};
  for (const Case& c : kCases) {
    const Converted got = convert(c.ged, "t.ged", options);
    EXPECT_EQ(dump(got.out), c.blocks) << c.name;
    EXPECT_EQ(got.diag, c.diag) << c.name;
    // Marks and masking must not change what is reported about the file: a note link to no record
    // is warned about even under a private event whose note would not be written anyway.
    const Converted open = convert(c.ged);
    EXPECT_EQ(open.diag, c.diag) << c.name;
    // Taken from the run under the rule. A link withheld because its family is private is not a
    // dropped link, and neither is a NOTE that names no record. John's long identifier costs
    // nothing here either, as his links are written with the short L2.
    EXPECT_EQ(got.result.links_dropped, 0u) << c.name;
  }
}

TEST(ImportGedcom, ThreadsMaskTheSamePeople) {
  // Old and recent births alternate over several rounds of batches, and over the parts the
  // dates are read in.
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  const int n = 40000;
  for (int i = 1; i <= n; ++i) {
    // Two of three people are born in 1990 and masked, and each third in 1800 and shown. Shown and
    // masked blocks thus lie side by side, and a result given to the wrong neighbour changes the
    // output.
    ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Given /Family/\n1 BIRT\n2 DATE " +
           (i % 3 == 0 ? "1800" : "1990") + "\n";
  }
  ged += "0 TRLR\n";
  ImportOptions one;
  one.threads = 1;
  one.privacy = PrivacyRule{110, 2026};
  ImportOptions four = one;
  four.threads = 4;
  const Converted serial = convert(ged, "t.ged", one);
  const Converted threaded = convert(ged, "t.ged", four);
  // The masked are those whose number is not a multiple of 3: 40000 - 13333 = 26667.
  EXPECT_EQ(serial.result.masked_living, static_cast<std::size_t>(n - n / 3));
  // Checks the pattern at both ends of the file: 3 and 39999 are multiples of 3 and keep their
  // name, while 39998 is masked. Two equal outputs with the pattern shifted in both would pass the
  // comparison below but not these.
  EXPECT_NE(serial.out.find("ID: I3\nFN: Given\n"), std::string::npos);
  EXPECT_NE(serial.out.find("ID: I39998\nFN: Living\n"), std::string::npos);
  EXPECT_NE(serial.out.find("ID: I39999\nFN: Given\n"), std::string::npos);
  EXPECT_TRUE(threaded.out == serial.out) << "the threads' output differs";
  EXPECT_EQ(threaded.result.masked_living, serial.result.masked_living);
}

// The section after the end-of-data line, exactly: every family in file order, then the person
// blocks of those who have a name suffix, a nickname or a burial date. Each case is also run on
// four threads in parts, and on the general path, which must give the same bytes.
TEST(ImportGedcom, SectionHasEveryFamilyAndThePersonBlocks) {
  // Long dead, so that the privacy rule shows them.
  const std::string dead = "1 DEAT\n2 DATE 1900\n";
  // A living woman, Ann Lund, married to one dead man and child of two others, in families and
  // events marked private in each way: read with the masked masked and with them left out.
  const std::string families_under_the_rule =
      head("0 @I1@ INDI\n" + dead + "0 @Ann_Lund@ INDI\n1 BIRT\n2 DATE 1990\n" + "0 @I3@ INDI\n" +
           dead + "0 @I4@ INDI\n" + dead +
           "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @Ann_Lund@\n1 MARR\n2 DATE 2015\n2 PLAC Lund\n"
           "1 DIV\n1 CHIL @I3@\n"
           "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 RESN privacy\n1 MARR\n2 DATE 1880\n"
           "0 @F3@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 MARR\n2 DATE 1881\n2 RESN confidential\n"
           "1 DIV\n2 DATE 1890\n2 RESN privacy\n1 CHIL @Ann_Lund@\n"
           "0 @F4@ FAM\n1 HUSB @I1@\n1 WIFE @I4@\n1 MARR\n2 DATE 1870\n2 RESN locked\n"
           "1 DIV\n2 DATE 1880\n");
  // One input with the text expected after the end-of-data line. The diag field is compared in
  // full, so a case that leaves it empty asserts that there is no message.
  struct SectionCase {
    std::string_view name;
    std::string ged;
    std::string section;
    bool private_rule = false;
    std::string diag;
    bool omit = false;  // --living omit
  };
  // In the first case the second family names its wife first, yet HU comes before WI; children
  // keep file order, I4 before I3. The first MARR counts and lends nothing from the next: 1860 has
  // no place, though a second MARR names Ystad. A DIV without a date gives an empty DV line, and
  // "DIV N" gives none even with a date below it. A child that is a partner, a repeat or no
  // individual has no CH line, and a family left with nobody, like F2 of the third case, has no
  // block.
  const std::vector<SectionCase> kCases = {
      {"two marriages of one man, each with its wife, marriage and children in their order",
       head("0 @I1@ INDI\n1 NAME Hans /Berg/\n1 FAMS @F1@\n1 FAMS @F2@\n"
            "0 @I2@ INDI\n0 @I3@ INDI\n0 @I4@ INDI\n0 @I5@ INDI\n0 @I6@ INDI\n"
            "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I4@\n1 MARR\n2 PLAC Lund\n"
            "2 DATE 1 MAY 1850\n2 DATE 2 MAY 1850\n1 CHIL @I3@\n"
            "0 @F2@ FAM\n1 WIFE @I5@\n1 HUSB @I1@\n1 MARR\n2 DATE 1860\n1 MARR\n2 PLAC Ystad\n"
            "1 CHIL @I6@\n"),
       "FAM\nHU: I1\nWI: I2\nMD: 1 MAY 1850\nMP: Lund\nCH: I4\nCH: I3\nEND\n"
       "FAM\nHU: I1\nWI: I5\nMD: 1860\nCH: I6\nEND\n",
       false, ""},
      {"a divorce with a date, one without, none, and one that says there was none",
       head("0 @I1@ INDI\n0 @I2@ INDI\n"
            "0 @F1@ FAM\n1 HUSB @I1@\n1 DIV\n2 DATE 1901\n1 DIV\n2 DATE 1902\n"
            "0 @F2@ FAM\n1 WIFE @I2@\n1 DIV Y\n0 @F3@ FAM\n1 WIFE @I1@\n1 MARR\n"
            "0 @F4@ FAM\n1 HUSB @I2@\n1 DIV N\n2 DATE 1903\n"),
       "FAM\nHU: I1\nDV: 1901\nEND\nFAM\nWI: I2\nDV: \nEND\nFAM\nWI: I1\nEND\n"
       "FAM\nHU: I2\nEND\n",
       false, ""},
      {"links that name nobody, twice or a partner are left out; identifiers as the records "
       "write them",
       head("0 @I 1@ INDI\n0 @I2@ INDI\n0 @I3@ INDI\n"
            "0 @F1@ FAM\n1 HUSB @I 1@\n1 CHIL @I9@\n1 CHIL @I3@\n1 CHIL @I 1@\n1 CHIL @I3@\n"
            "1 CHIL @VOID@\n1 CHIL @F1@\n1 CHIL I2\n1 WIFE @I7@\n"
            "0 @F2@ FAM\n1 CHIL @I8@\n0 @F3@ FAM\n1 HUSB @I2@\n1 WIFE @I2@\n"),
       "FAM\nHU: I_1\nCH: I3\nEND\nFAM\nHU: I2\nEND\n", false,
       "genlist-import: t.ged:17: WIFE @I7@ is not the identifier of any individual record; the "
       "link is dropped\ngenlist-import: t.ged: 1 identifier has blanks or control characters; "
       "they are written as _\n"},
      {"name suffix and nickname from the first NAME, burial date from the first BURI",
       head("0 @I1@ INDI\n1 NAME John /Smith/\n2 NSFX Jr.\n2 NICK Johnny\n2 NSFX Sr.\n"
            "1 NAME Jack /Smith/\n2 NICK Jack\n1 BURI\n2 PLAC York\n2 DATE 3 JUN 1901\n"
            "1 BURI\n2 DATE 1902\n"
            "0 @I2@ INDI\n1 NAME Ann /Smith/\n1 BURI\n2 PLAC York\n1 NICK Annie\n"
            "0 @I3@ INDI\n1 BURI\n2 DATE ABT 1850\n"
            "0 @I4@ INDI\n1 NAME Tom & Bill /Smith/\n2 NICK <Tom>\n2 NSFX III\n3 CONC rd\n"),
       "PER\nID: I1\nNS: Jr.\nNI: Johnny\nBU: 3 JUN 1901\nEND\n"
       "PER\nID: I3\nBU: ABT 1850\nEND\n"
       "PER\nID: I4\nNS: IIIrd\nNI: &lt;Tom&gt;\nEND\n",
       false, ""},
      {"a record whose identifier an earlier one has gets no person block: the identifier "
       "names the first",
       head("0 @I1@ INDI\n1 NAME A /B/\n2 NICK First\n0 @I1@ INDI\n1 NAME C /D/\n2 NICK Second\n"
            "1 BURI\n2 DATE 1900\n"),
       "PER\nID: I1\nNI: First\nEND\n", false,
       "genlist-import: t.ged:8: @I1@ is used again; links to it go to its first record\n"},
      {"under the rule: a masked partner's family keeps only its links, a private family is "
       "left out, a marriage or divorce marked private too",
       families_under_the_rule,
       "FAM\nHU: I1\nWI: L1\nCH: I3\nEND\nFAM\nHU: I3\nWI: I4\nCH: L1\nEND\n"
       "FAM\nHU: I1\nWI: I4\nMD: 1870\nDV: 1880\nEND\n",
       true, ""},
      {"with the masked left out, they are in no line, and their partners' families keep only "
       "their links",
       families_under_the_rule,
       "FAM\nHU: I1\nCH: I3\nEND\nFAM\nHU: I3\nWI: I4\nEND\n"
       "FAM\nHU: I1\nWI: I4\nMD: 1870\nDV: 1880\nEND\n",
       true, "", true},
      {"under the rule: a masked person has no person block, a burial marked private no date",
       head("0 @I1@ INDI\n1 NAME A /B/\n2 NSFX Jr.\n0 @I2@ INDI\n1 NAME C /D/\n2 NICK Cee\n" +
            dead + "1 BURI\n2 DATE 1900\n2 RESN privacy\n0 @I3@ INDI\n" + dead +
            "1 BURI\n2 DATE 1901\n"),
       "PER\nID: I2\nNI: Cee\nEND\nPER\nID: I3\nBU: 1901\nEND\n", true, ""},
  };
  for (const SectionCase& c : kCases) {
    ImportOptions one;
    one.threads = 1;
    if (c.private_rule) one.privacy = PrivacyRule{110, 2026};
    if (c.omit) one.living = Living::kOmit;
    // Copied after the privacy rule and the treatment of the living are set, so that the split run
    // is under the same rule. Copied earlier, it would lack both and fail the private cases.
    ImportOptions split = one;
    split.threads = 4;
    split.min_part_bytes = 1;
    // The three ways must give one and the same section and message text, so a case needs just one
    // expected value of each.
    for (const Way& way : {Way{one}, Way{split}, Way{one, true}}) {
      const Converted got = convert(c.ged, "t.ged", way);
      const genlist::test::KvrFile file = genlist::test::read_kvr(got.out);
      // Checked before the section text is compared: a fault in the layout explains a wrong
      // section, while a section that merely differs points at its contents.
      EXPECT_EQ(file.fault, "") << c.name;
      EXPECT_EQ(file.section, c.section) << c.name;
      EXPECT_EQ(got.diag, c.diag) << c.name;
    }
  }
}

// Families and person blocks spread over many batches come out in file order on any number of
// threads.
TEST(ImportGedcom, SectionIsTheSameOnEveryNumberOfThreads) {
  std::string ged = "0 HEAD\n1 CHAR UTF-8\n";
  const int n = 30000;
  for (int i = 1; i <= n; ++i) {
    ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME A" + std::to_string(i) + " /B/\n";
    // Multiples of 7 have a nickname and multiples of 11 a burial date, so most people have no
    // person block, multiples of 77 have one with both lines, and the blocks that exist are spread
    // over the whole file.
    if (i % 7 == 0) ged += "2 NICK N" + std::to_string(i) + "\n";
    if (i % 11 == 0) ged += "1 BURI\n2 DATE " + std::to_string(1800 + i % 100) + "\n";
  }
  for (int f = 1; f <= n / 2; ++f) {
    // Pairs husbands from the front with children from the back: family 1 has I1 and I29999. For f
    // = 15000 both are I15000, a child who is also the partner, which is a case of the section
    // test above.
    ged += "0 @F" + std::to_string(f) + "@ FAM\n1 HUSB @I" + std::to_string(f) + "@\n1 CHIL @I" +
           std::to_string(n - f) + "@\n1 MARR\n2 DATE " + std::to_string(1850 + f % 50) + "\n";
  }
  ged += "0 TRLR\n";
  ImportOptions one;
  one.threads = 1;
  ImportOptions four;
  four.threads = 4;
  const Converted serial = convert(ged, "t.ged", one);
  const Converted threaded = convert(ged, "t.ged", four);
  const genlist::test::KvrFile file = genlist::test::read_kvr(serial.out);
  EXPECT_EQ(file.fault, "");
  const std::string_view section = file.section;
  // Family 1 gets the marriage year 1850 + 1 % 50 = 1851. Its MD line comes before CH although the
  // input has the child first: the block has an order of its own.
  EXPECT_TRUE(section.starts_with("FAM\nHU: I1\nMD: 1851\nCH: I29999\nEND\nFAM\nHU: I2\n"));
  // 29997 is 11 * 2727, the last multiple of 11, and 1800 + 29997 % 100 gives 1897. It is not a
  // multiple of 7, so there is no nickname line; the last of those, 29995, comes earlier.
  EXPECT_TRUE(section.ends_with("PER\nID: I29997\nBU: 1897\nEND\n"));
  // The END in front of I7 closes the last family, so this one text checks that the families come
  // first and that the person blocks start at once after them, with the people between 7 and 11
  // left out.
  EXPECT_NE(section.find("END\nPER\nID: I7\nNI: N7\nEND\nPER\nID: I11\nBU: 1811\nEND\n"),
            std::string_view::npos);
  EXPECT_TRUE(threaded.out == serial.out) << "the threads' section differs";
}

// Calls summary_line() with a result filled in by hand, so the wording is tested without a
// conversion. The number of warnings is an argument of its own and not part of the result.
TEST(SummaryLine, CountsInWords) {
  ImportResult r;
  r.ok = true;
  r.individuals = 1234;
  r.values_cut = 3;
  r.links_dropped = 1;
  EXPECT_EQ(summary_line("family.ged", "idata.kvr", r, 2),
            "family.ged: 1234 individuals written to idata.kvr; 3 values cut, 1 link dropped, 2 "
            "warnings");
  // Singular and plural are chosen per count: 1 takes "individual", "value" and "warning", while 0
  // takes the plural, as in "0 links dropped". The target is written as given, so a phrase such as
  // "standard output" works as well as a file name.
  r.individuals = 1;
  r.values_cut = 1;
  r.links_dropped = 0;
  EXPECT_EQ(summary_line("a.ged", "standard output", r, 1),
            "a.ged: 1 individual written to standard output; 1 value cut, 0 links dropped, 1 "
            "warning");
  // The words about masking depend on this flag. The number masked is the sum of the two reasons,
  // here 1 + 0, and both are named even when one is zero. The cut value is left over from the step
  // before, so it appears again.
  r.privacy = true;
  r.masked_living = 1;
  EXPECT_EQ(summary_line("a.ged", "idata.kvr", r, 0),
            "a.ged: 1 individual written to idata.kvr, 1 of them masked (1 presumed living, 0 "
            "marked private); 1 value cut, 0 links dropped, 0 warnings");
}

}  // namespace
}  // namespace genlist::import
