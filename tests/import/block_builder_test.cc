// Which GEDCOM line fills which line of a block: the first of each tag at level 1, the parts
// below the events, names taken apart, notes in place or from their records, links, and what
// a RESN leaves out.
#include "import/block_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "common/diagnostics.h"
#include "import/gedcom_index.h"
#include "import/written_ids.h"

namespace genlist::import {
namespace {

// The values of the first individual of `records` (put between a header and a trailer), as
// "FN=John|SN=Doe|..." for the lines that are not empty, then any messages; `general` under
// PathCap(VectorLevel::kPortable).
std::string first_block(std::string_view records, bool leave_out_restricted = false,
                        bool general = false) {
  // The cap sits in an optional so that it is made only when `general` is set. Being declared
  // first, it is destroyed last, so indexing, note lookup and the build all run within its
  // lifetime.
  std::optional<PathCap> cap;
  if (general) cap.emplace(VectorLevel::kPortable);
  const std::string text = "0 HEAD\n" + std::string(records) + "0 TRLR\n";
  std::string sink;
  Diagnostics diag("genlist-import", &sink);
  GedcomIndex index;
  // No expected block equals this text, so a case whose records fail to index fails its comparison
  // instead of passing with an empty block.
  if (!build_index(text, "t.ged", diag, index)) return "not read";
  const WrittenIds ids(index, "t.ged", diag);
  NoteTexts notes(index, false);
  std::vector<std::string> messages;
  BlockBuilder builder(index, ids, notes, "t.ged", messages, leave_out_restricted);
  const KvrValues& values = builder.build(0);
  std::string out;
  // Parts come out in the order of `kKvrLines`, not that of the GEDCOM lines: a NOTE written
  // before OCCU and RELI still ends up as `OC=..|RE=..|GN=..`.
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    if (values[f].empty()) continue;
    if (!out.empty()) out += '|';
    out += std::string(kKvrLines[f].prefix.substr(0, 2)) + "=" + std::string(values[f]);
  }
  // Only what the builder puts in `messages` is shown, each as ` [text]` after the values. `sink`
  // is not looked at, so a case can't check what goes there.
  for (const std::string& m : messages) out += " [" + m + "]";
  return out;
}

TEST(BlockBuilder, MapsEachTagToItsLine) {
  struct Case {
    std::string_view name, records, block;
  };
  // Some rows matter for what is absent: the DATE below BURI appears nowhere in the first block,
  // and the OCCU below NAME and the DATE below SOUR fill nothing. In the CONC row the first blank
  // after the tag is the separator and the second belongs to the value, which is why `Once a` and
  // ` baker` join with a blank between them. In the links row I1 is the WIFE of F2, so the spouse
  // is its HUSB, I4.
  static const Case kCases[] = {
      {"every line from its tag",
       "0 @I1@ INDI\n1 NAME John Peter /Doe/\n1 SEX M\n"
       "1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC Ribe\n2 NOTE born at home\n"
       "1 DEAT\n2 DATE 2 FEB 1970\n2 PLAC Oslo\n2 NOTE in his sleep\n"
       "1 BURI\n2 DATE 5 FEB 1970\n2 PLAC Bergen\n2 NOTE by the sea\n"
       "1 EDUC Latin school\n1 OCCU Smith\n1 RELI Lutheran\n1 NOTE A good man\n",
       "ID=I1|FN=John|MN=Peter|SN=Doe|SX=M|BD=1 JAN 1900|BP=Ribe|BN=born at home|DD=2 FEB 1970|"
       "DP=Oslo|DN=in his sleep|UP=Bergen|UN=by the sea|ED=Latin school|OC=Smith|RE=Lutheran|"
       "GN=A good man"},
      {"the first of a repeated tag",
       "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 NAME Anna /Leigh/\n1 OCCU Baker\n1 OCCU Cook\n",
       "ID=I1|FN=Ann|SN=Lee|OC=Baker"},
      {"tags only at level 1; a DATE only below its event",
       "0 @I1@ INDI\n1 NAME Ann /Lee/\n2 OCCU Baker\n1 DATE 1900\n1 BIRT\n2 SOUR @S1@\n"
       "3 DATE 1800\n",
       "ID=I1|FN=Ann|SN=Lee"},
      {"tags in any case", "0 @I1@ INDI\n1 name Ann /Lee/\n1 Occu Baker\n1 bIRT\n2 date 1900\n",
       "ID=I1|FN=Ann|SN=Lee|BD=1900|OC=Baker"},
      {"given names after the surname", "0 @I1@ INDI\n1 NAME /Lee/ Ann  Mary\n",
       "ID=I1|FN=Ann|MN=Mary|SN=Lee"},
      {"GIVN and SURN fill what NAME leaves out",
       "0 @I1@ INDI\n1 NAME\n2 GIVN Ann Mary\n2 SURN Lee\n", "ID=I1|FN=Ann|MN=Mary|SN=Lee"},
      {"a NAME's own parts win over GIVN and SURN",
       "0 @I1@ INDI\n1 NAME Ann /Lee/\n2 GIVN Anna\n2 SURN Leigh\n", "ID=I1|FN=Ann|SN=Lee"},
      {"CONC joins, CONT joins with a blank",
       "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 NOTE Once a\n2 CONC  baker\n2 CONT then a cook\n",
       "ID=I1|FN=Ann|SN=Lee|GN=Once a baker then a cook"},
      {"a SNOTE is a note, a note record is followed, its text joined",
       "0 @I1@ INDI\n1 BIRT\n2 SNOTE @N1@\n1 NOTE @N2@\n"
       "0 @N1@ NOTE in the\n1 CONC  old house\n0 @N2@ SNOTE General\n1 CONT note\n",
       "ID=I1|BN=in the old house|GN=General note"},
      {"a note pointing at nothing is left out, with a message", "0 @I1@ INDI\n1 NOTE @N9@\n",
       "ID=I1 [t.ged:3: NOTE @N9@ is not the identifier of any note record; the note is left "
       "out]"},
      {"links to the parents and the spouse",
       "0 @I1@ INDI\n1 FAMC @F1@\n1 FAMS @F2@\n0 @I2@ INDI\n0 @I3@ INDI\n0 @I4@ INDI\n"
       "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n0 @F2@ FAM\n1 WIFE @I1@\n1 HUSB @I4@\n",
       "ID=I1|FA=I2|MO=I3|SP=I4"},
  };
  for (const Case& c : kCases) EXPECT_EQ(first_block(c.records), c.block) << c.name;
}

// A name's parts taken in place where single blanks part the given names, joined where not,
// give what the general path's joining gives.
TEST(BlockBuilder, NamePartsInPlaceAreThoseJoined) {
  struct NameCase {
    const char* name;
    const char* expected;
  };
  // The first given name goes to FN and the rest to MN, with tabs and runs of blanks between them
  // reduced to one blank: `Ann Mary\tJo` gives `MN=Mary Jo`. Text between the slashes keeps its
  // blanks, as in `SN= Lee `, and a surname without a closing slash runs to the end of the value.
  const NameCase kCases[] = {
      {"Ann /Lee/", "FN=Ann|SN=Lee"},
      {"Ann Mary Jo /Lee/", "FN=Ann|MN=Mary Jo|SN=Lee"},
      {"Ann  Mary /Lee/", "FN=Ann|MN=Mary|SN=Lee"},
      {"Ann\tMary /Lee/", "FN=Ann|MN=Mary|SN=Lee"},
      {"Ann Mary\tJo /Lee/", "FN=Ann|MN=Mary Jo|SN=Lee"},
      {"Ann Mary  Jo /Lee/", "FN=Ann|MN=Mary Jo|SN=Lee"},
      {"  Ann Mary  /Lee/ ", "FN=Ann|MN=Mary|SN=Lee"},
      {"/Lee/ Ann Mary  ", "FN=Ann|MN=Mary|SN=Lee"},
      {"Ann Mary", "FN=Ann|MN=Mary"},
      {"Ann /Lee", "FN=Ann|SN=Lee"},
      {"Ann / Lee /", "FN=Ann|SN= Lee "},
      {"/Lee/", "SN=Lee"},
      {"Ann", "FN=Ann"},
  };
  for (const NameCase& c : kCases) {
    const std::string records = "0 @I1@ INDI\n1 NAME " + std::string(c.name) + "\n";
    EXPECT_EQ(first_block(records), "ID=I1|" + std::string(c.expected)) << c.name;
    // Agreement alone would not be enough, since both paths could be wrong in the same way; the
    // check above ties the default path to the expected text.
    EXPECT_EQ(first_block(records, false, true), first_block(records)) << c.name;
  }
}

// A CONC or CONT line after lines below the value it continues goes on with the last line
// above its level, however deep the lines between and however many such lines came before.
TEST(BlockBuilder, ConcAfterLinesBelowContinuesTheLineAbove) {
  struct Case {
    std::string_view name, records, block;
  };
  // A continuation at level n belongs to the latest line at level n-1. In the second row `3 CONC
  // w` therefore extends `_A x`, which fills no line, and `w` is absent from the block, while both
  // `2 CONC` lines extend the NOTE: a, ab, abc. In the third row OCCU has replaced NOTE as the
  // latest level 1 line, so `d` makes `cd` and the note stays `ab`. A note record starts at level
  // 0, so its continuations are at level 1.
  static const Case kCases[] = {
      {"after a line of its own level, again and again",
       "0 @I1@ INDI\n1 NOTE a\n2 _A x\n2 CONC b\n2 _A x\n2 CONC c\n2 CONT d\n", "ID=I1|GN=abc d"},
      {"after deeper lines, back to the line above",
       "0 @I1@ INDI\n1 NOTE a\n2 _A x\n3 _B y\n4 _C z\n3 CONC w\n2 CONC b\n3 _D v\n"
       "2 CONC c\n",
       "ID=I1|GN=abc"},
      {"each line above its own, once a later line takes the level",
       "0 @I1@ INDI\n1 NOTE a\n2 _A x\n2 CONC b\n1 OCCU c\n2 _A x\n2 CONC d\n"
       "1 RELI e\n2 _A x\n3 _B y\n2 CONC f\n",
       "ID=I1|OC=cd|RE=ef|GN=ab"},
      {"below an event",
       "0 @I1@ INDI\n1 BIRT\n2 DATE 1 JAN\n3 _A x\n4 _B y\n3 CONC  1900\n"
       "2 PLAC Ri\n3 _A x\n3 CONC be\n",
       "ID=I1|BD=1 JAN 1900|BP=Ribe"},
      {"in a note record",
       "0 @I1@ INDI\n1 NOTE @N1@\n0 @N1@ NOTE a\n1 _A x\n1 CONC b\n"
       "1 _A x\n2 _B y\n1 CONT c\n",
       "ID=I1|GN=ab c"},
  };
  for (const Case& c : kCases) {
    const std::string records(c.records);
    EXPECT_EQ(first_block(records), c.block) << c.name;
    // Both paths are held to the same written result, so a failure here alone points to the
    // general path.
    EXPECT_EQ(first_block(records, false, true), c.block) << c.name;
  }
}

TEST(BlockBuilder, LeavesOutWhatARestrictionHides) {
  // Each RESN restricts the line directly above its level: the one at level 3 covers only the
  // birth note, those at level 2 a whole event or attribute, and the one in N1 the note record
  // that I1 points to.
  static constexpr std::string_view kRecords =
      "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n2 DATE 1990\n2 PLAC Ribe\n2 NOTE at home\n"
      "3 RESN privacy\n1 DEAT\n2 DATE 2020\n2 RESN confidential\n1 BURI\n2 PLAC Oslo\n"
      "1 OCCU Smith\n2 RESN locked\n1 RELI Quaker\n2 RESN privacy\n1 NOTE @N1@\n"
      "0 @N1@ NOTE secret\n1 RESN privacy\n";
  // With the option off, a RESN has no effect on the block, whatever its value.
  EXPECT_EQ(first_block(kRecords, false),
            "ID=I1|FN=Ann|SN=Lee|BD=1990|BP=Ribe|BN=at home|DD=2020|UP=Oslo|OC=Smith|RE=Quaker|"
            "GN=secret");
  // Gone are the birth note, the death date, the religion and the note whose record is restricted.
  // The birth date and place stay, as their event has no RESN of its own, and so does the
  // occupation, because `locked` does not hide. Leaving these out adds no message, or it would
  // show at the end of the result.
  EXPECT_EQ(first_block(kRecords, true), "ID=I1|FN=Ann|SN=Lee|BD=1990|BP=Ribe|UP=Oslo|OC=Smith");
}

}  // namespace
}  // namespace genlist::import
