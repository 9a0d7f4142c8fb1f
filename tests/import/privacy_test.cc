// Who the privacy rule masks, on one family over four generations and a few strangers, each
// person chosen for one way the rule decides.
#include "import/privacy.h"

#include <gtest/gtest.h>

#include <string>

#include "common/diagnostics.h"
#include "import/gedcom_index.h"

namespace genlist::import {
namespace {

// Four generations of one family (F1 to F4), a family whose children were born eighty years
// apart (F5), a parent known only by a death (F6), and people with no family.
constexpr std::string_view kFamily =
    "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Johan /Berg/\n1 SEX M\n1 BIRT\n2 DATE 1850\n1 DEAT\n2 DATE 1920\n"
    "1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Karin /Berg/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Erik /Berg/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1880\n1 FAMC @F1@\n"
    "1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Anna /Lund/\n1 SEX F\n1 CHR\n2 DATE 1884\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Nils /Berg/\n1 SEX M\n1 BIRT\n2 DATE ABT 1918\n1 FAMC @F2@\n"
    "1 FAMS @F3@\n"
    "0 @I6@ INDI\n1 NAME Greta /Holm/\n1 SEX F\n1 FAMS @F3@\n"
    "0 @I7@ INDI\n1 NAME Lena /Berg/\n1 SEX F\n1 BIRT\n2 DATE 12 MAY 1950\n1 FAMC @F3@\n"
    "0 @I8@ INDI\n1 NAME Per /Berg/\n1 SEX M\n1 FAMC @F3@\n"
    "0 @I10@ INDI\n1 NAME Olof /Berg/\n1 SEX M\n1 BIRT\n2 DATE 1921\n1 DEAT Y\n1 FAMC @F2@\n"
    "0 @I12@ INDI\n1 NAME Maria /Berg/\n1 SEX F\n1 BIRT\n2 DATE (long ago)\n1 FAMC @F1@\n"
    "0 @I13@ INDI\n1 NAME Karl /Dahl/\n1 SEX M\n1 FAMS @F5@\n"
    "0 @I14@ INDI\n1 NAME Eva /Dahl/\n1 SEX F\n1 BIRT\n2 DATE 1910\n1 BURI\n1 FAMC @F5@\n"
    "0 @I15@ INDI\n1 NAME Jan /Dahl/\n1 SEX M\n1 BIRT\n2 DATE 1990\n1 FAMC @F5@\n"
    "0 @I16@ INDI\n1 NAME Ida /Ek/\n1 SEX F\n1 FAMC @F6@\n"
    "0 @I17@ INDI\n1 NAME Gustav /Ek/\n1 SEX M\n1 DEAT\n2 DATE 1890\n1 FAMS @F6@\n"
    "0 @I9@ INDI\n1 NAME Sven /Berg/\n1 SEX M\n1 RESN privacy\n1 BIRT\n2 DATE 1851\n"
    "1 DEAT\n2 DATE 1900\n"
    "0 @I18@ INDI\n1 NAME Tora /Ek/\n1 RESN CONFIDENTIAL, LOCKED\n"
    "0 @I19@ INDI\n1 NAME Alf /Ek/\n1 RESN locked\n1 BIRT\n2 DATE 1800\n"
    "0 @I11@ INDI\n1 NAME Ghost /Nobody/\n1 SEX U\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n1 CHIL @I12@\n"
    "0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I4@\n1 CHIL @I5@\n1 CHIL @I10@\n"
    "0 @F3@ FAM\n1 HUSB @I5@\n1 WIFE @I6@\n1 CHIL @I7@\n1 CHIL @I8@\n"
    "0 @F5@ FAM\n1 HUSB @I13@\n1 CHIL @I14@\n1 CHIL @I15@\n"
    "0 @F6@ FAM\n1 HUSB @I17@\n1 CHIL @I16@\n"
    "0 TRLR\n";

std::string_view name_of(Privacy p) {
  switch (p) {
    case Privacy::kDied:
      return "shown, died";
    case Privacy::kBornLongAgo:
      return "shown, born long ago";
    case Privacy::kRelativesLongAgo:
      return "shown, relatives long ago";
    case Privacy::kRestricted:
      return "MASKED, restricted";
    case Privacy::kDateUnreadable:
      return "MASKED, date unreadable";
    case Privacy::kBornRecently:
      return "MASKED, born recently";
    case Privacy::kRelativesRecently:
      return "MASKED, relatives recently";
    case Privacy::kNothingKnown:
      return "MASKED, nothing known";
  }
  return "?";
}

// "I1 shown, died" for every individual, a line each.
std::string verdicts(std::string_view ged, const PrivacyRule& rule) {
  std::string diag_text;
  Diagnostics diag("genlist-import", &diag_text);
  GedcomIndex index;
  EXPECT_TRUE(build_index(ged, "family.ged", diag, index));
  EXPECT_EQ(diag_text, "");
  const std::vector<Verdict> v = decide_privacy(index, rule);
  EXPECT_EQ(v.size(), index.individuals.size());
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    out += std::string(index.xref_of(index.individuals[i])) + " " +
           std::string(name_of(v[i].privacy)) + "\n";
  }
  return out;
}

TEST(DecidePrivacy, FourGenerations) {
  // Each person and what decides them, with today in 2026 and 110 years: born in 1916 or
  // later counts as recent.
  EXPECT_EQ(verdicts(kFamily, PrivacyRule{110, 2026}),
            "I1 shown, died\n"                 // a dated death
            "I2 shown, relatives long ago\n"   // no dates; husband 1850, son 1880
            "I3 shown, born long ago\n"        // born 1880, no death recorded
            "I4 shown, born long ago\n"        // only a christening, 1884
            "I5 MASKED, born recently\n"       // ABT 1918: could be 108
            "I6 MASKED, relatives recently\n"  // no dates; husband 1918, daughter 1950 - 20
            "I7 MASKED, born recently\n"       // 1950
            "I8 MASKED, relatives recently\n"  // no dates; father 1918 + 20
            "I10 shown, died\n"                // DEAT Y, born 1921
            "I12 MASKED, date unreadable\n"    // a date with no year, though father 1850 + 20
            "I13 shown, relatives long ago\n"  // a child born in 1910, another in 1990
            "I14 shown, died\n"                // a burial without a date
            "I15 MASKED, born recently\n"      // 1990
            "I16 shown, relatives long ago\n"  // father known only by his death: 1890 + 20
            "I17 shown, died\n"                // a death only
            "I9 MASKED, restricted\n"          // RESN privacy, though long dead
            "I18 MASKED, restricted\n"         // RESN CONFIDENTIAL, LOCKED (7.0 list)
            "I19 shown, born long ago\n"       // RESN locked alone hides nothing
            "I11 MASKED, nothing known\n");    // no dates, no relatives
}

TEST(DecidePrivacy, TheYearsAndTheDateMoveTheLine) {
  // Fewer years, or a later today, shows more of the family; both move the same line,
  // to 1936: Nils (1918) and Greta (1918, or 1950 - 20) are shown, Per (1918 + 20) is not.
  const std::string fewer = verdicts(kFamily, PrivacyRule{90, 2026});
  EXPECT_EQ(fewer, verdicts(kFamily, PrivacyRule{110, 2046}));
  std::string expected = verdicts(kFamily, PrivacyRule{110, 2026});
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"I5 MASKED, born recently", "I5 shown, born long ago"},
        {"I6 MASKED, relatives recently", "I6 shown, relatives long ago"}}) {
    expected.replace(expected.find(from), from.size(), to);
  }
  EXPECT_EQ(fewer, expected);
  // The boundary: with 1916 the first recent year, 1915 is long ago.
  constexpr std::string_view kEdge =
      "0 HEAD\n0 @A@ INDI\n1 BIRT\n2 DATE 31 DEC 1915\n0 @B@ INDI\n1 BIRT\n2 DATE 1 JAN 1916\n"
      "0 TRLR\n";
  EXPECT_EQ(verdicts(kEdge, PrivacyRule{110, 2026}),
            "A shown, born long ago\nB MASKED, born recently\n");
}

TEST(DecidePrivacy, WhatTheDatesReallySay) {
  // One small file a case, each person's verdict a line; today is 1 June 2026 and 110 years
  // make 1916 the first recent year. The father F (born 1850) gives A an estimate of 1870; the
  // child C (born 1880) is an old child of P.
  struct Case {
    std::string_view name, people, verdicts;
  };
  static constexpr std::string_view kFather =
      "0 @F@ INDI\n1 BIRT\n2 DATE 1850\n1 DEAT\n1 FAMS @F1@\n"
      "0 @F1@ FAM\n1 HUSB @F@\n1 CHIL @A@\n";
  static constexpr std::string_view kChild =
      "0 @C@ INDI\n1 BIRT\n2 DATE 1880\n1 DEAT\n1 FAMC @F2@\n"
      "0 @F2@ FAM\n1 HUSB @P@\n1 CHIL @C@\n";
  static const Case kCases[] = {
      {"lower bounds give no year",
       "0 @A@ INDI\n1 BIRT\n2 DATE AFT 1900\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE AFT 1 JAN 1900\n"
       "0 @D@ INDI\n1 CHR\n2 DATE FROM 1900\n",
       "A MASKED, nothing known\nB MASKED, nothing known\nD MASKED, nothing known\n"},
      {"an old relative still decides, never before the lower bound",
       "0 @A@ INDI\n1 BIRT\n2 DATE AFT 1900\n1 FAMC @F1@\n"
       "0 @P@ INDI\n1 BIRT\n2 DATE AFTER 1990\n1 FAMS @F2@\n",
       "A shown, relatives long ago\nP shown, relatives long ago\n"},
      {"a lower bound is not an estimate's year",
       "0 @A@ INDI\n1 BIRT\n2 DATE AFT 1950\n1 FAMC @F1@\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE 1850\n1 BAPM\n2 DATE AFT 1990\n",
       "A MASKED, relatives recently\nB MASKED, born recently\n"},
      {"upper bounds, ranges and approximations keep their year",
       "0 @A@ INDI\n1 BIRT\n2 DATE BEF 1900\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE BET 1890 AND 1900\n"
       "0 @D@ INDI\n1 BIRT\n2 DATE FROM 1890 TO 1900\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE ABT 1900\n"
       "0 @G@ INDI\n1 BIRT\n2 DATE TO 1990\n",
       "A shown, born long ago\nB shown, born long ago\nD shown, born long ago\n"
       "E shown, born long ago\nG MASKED, born recently\n"},
      {"an own date that cannot be read masks, whatever the relatives",
       "0 @A@ INDI\n1 BIRT\n2 DATE 14.07.1925\n1 FAMC @F1@\n"
       "0 @P@ INDI\n1 CHR\n2 DATE 1995-12-25\n1 FAMS @F2@\n"
       "0 @D@ INDI\n1 BIRT\n2 DATE 1850\n1 CHR\n2 DATE (at home)\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE\n1 FAMC @F1@\n",  // an empty date is no date
       "A MASKED, date unreadable\nP MASKED, date unreadable\nD MASKED, date unreadable\n"
       "E shown, relatives long ago\n"},
      {"every birth, christening and baptism counts: the latest year decides",
       "0 @A@ INDI\n1 BIRT\n2 DATE 1850\n1 BIRT\n2 DATE 1990\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE 1850\n1 CHR\n2 DATE 1990\n"
       "0 @D@ INDI\n1 BAPM\n2 DATE 1851\n1 BIRT\n2 DATE 1850\n2 DATE 1995\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE 1990\n1 BIRT\n2 DATE 1850\n",
       "A MASKED, born recently\nB MASKED, born recently\nD MASKED, born recently\n"
       "E MASKED, born recently\n"},
      {"a death after today has not happened",
       "0 @A@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 2030\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 2 JUN 2026\n"
       "0 @D@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 1 JUN 2026\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE 1990\n1 BURI\n2 DATE AFT 1 JUN 2026\n"
       "0 @G@ INDI\n1 BIRT\n2 DATE 1990\n1 CREM\n2 DATE BEF 2030\n"
       "0 @H@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 2050\n1 BURI Y\n",
       "A MASKED, born recently\nB MASKED, born recently\nD shown, died\n"
       "E MASKED, born recently\nG MASKED, born recently\nH shown, died\n"},
      {"a death whose date is a phrase or cannot be read proves nothing",
       "0 @A@ INDI\n1 BIRT\n2 DATE 1990\n2 PLAC Leeds\n1 DEAT\n2 DATE (Living)\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE unknown\n"
       "0 @D@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE Living\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE alive\n"
       "0 @G@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE ?\n"
       "0 @H@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE N/A\n"
       "0 @J@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 2030-01-01\n"
       "0 @K@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE BEF 2099\n"
       "0 @L@ INDI\n1 BIRT\n2 DATE 1990\n1 BURI\n2 DATE (planned)\n"
       "0 @M@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE BET 2020 AND 2030\n"
       "0 @N@ INDI\n1 DEAT\n2 DATE (Living)\n1 FAMC @F1@\n"
       // Controls: an undated death with a place, a dated one, and the phrase of a person
       // born long ago, who is shown by the birth.
       "0 @Q@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 PLAC Leeds\n"
       "0 @R@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 2020\n"
       "0 @S@ INDI\n1 BIRT\n2 DATE 1850\n1 DEAT\n2 DATE (Living)\n",
       "A MASKED, born recently\nB MASKED, born recently\nD MASKED, born recently\n"
       "E MASKED, born recently\nG MASKED, born recently\nH MASKED, born recently\n"
       "J MASKED, born recently\nK MASKED, born recently\nL MASKED, born recently\n"
       "M MASKED, born recently\nN shown, relatives long ago\nQ shown, died\nR shown, died\n"
       "S shown, born long ago\n"},
      {"a death that says it did not happen is none",
       "0 @A@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT N\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT not yet\n2 DATE 2000\n"
       "0 @D@ INDI\n1 BIRT\n2 DATE 1990\n1 DEAT Y\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE 1990\n1 BURI y\n",
       "A MASKED, born recently\nB MASKED, born recently\nD shown, died\nE shown, died\n"},
      {"a date is read with its CONC and CONT lines, as it is written",
       "0 @A@ INDI\n1 BIRT\n2 DATE 199\n3 CONC 5\n"
       "0 @B@ INDI\n1 BIRT\n2 DATE 1 JAN\n3 SOUR @S1@\n3 CONT 1995\n4 CONC is wrong\n"
       "0 @D@ INDI\n1 BIRT\n2 DATE @@#DJULIAN@ 1990\n"
       "0 @E@ INDI\n1 BIRT\n2 DATE 18\n3 NOTE 1990\n3 CONC 50\n"
       "0 @G@ INDI\n1 BIRT\n2 DATE ABT\x01"
       "1990\n",  // written "ABT 1990"
       "A MASKED, born recently\nB MASKED, born recently\nD MASKED, born recently\n"
       "E shown, born long ago\nG MASKED, born recently\n"},
  };
  const PrivacyRule rule{110, 2026, 20260601};
  for (const Case& c : kCases) {
    const bool parent = c.people.find("@P@") != std::string_view::npos;
    const std::string ged = "0 HEAD\n" + std::string(c.people) + std::string(kFather) +
                            std::string(parent ? kChild : "") + "0 TRLR\n";
    std::string got = verdicts(ged, rule);
    // The relatives' own verdicts are the same in every case.
    for (const std::string_view relative : {"F shown, died\n", "C shown, died\n"}) {
      const std::size_t at = got.find(relative);
      if (relative[0] == 'C' && !parent) continue;
      ASSERT_NE(at, std::string::npos) << c.name;
      got.erase(at, relative.size());
    }
    EXPECT_EQ(got, c.verdicts) << c.name;
  }
}

TEST(DecidePrivacy, ThreadsGiveTheSameVerdicts) {
  // Enough people for the dates to be read in several parts, each with a different kind of
  // date, so a person read in no part or in the wrong one changes a verdict.
  std::string ged = "0 HEAD\n";
  const int n = 70000;
  static constexpr std::string_view kDates[] = {"1800", "1990", "(none)", "ABT 1900", "BEF 2001"};
  for (int i = 0; i < n; ++i) {
    ged += "0 @I" + std::to_string(i) + "@ INDI\n1 BIRT\n2 DATE " +
           std::string(kDates[static_cast<std::size_t>(i) % 5]) + "\n";
  }
  ged += "0 TRLR\n";
  std::string diag_text;
  Diagnostics diag("genlist-import", &diag_text);
  GedcomIndex index;
  ASSERT_TRUE(build_index(ged, "many.ged", diag, index));
  const std::vector<Verdict> one = decide_privacy(index, PrivacyRule{110, 2026}, 1);
  const std::vector<Verdict> many = decide_privacy(index, PrivacyRule{110, 2026}, 4);
  ASSERT_EQ(one.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const Privacy want = k % 5 == 2                 ? Privacy::kDateUnreadable
                         : k % 5 == 1 || k % 5 == 4 ? Privacy::kBornRecently
                                                    : Privacy::kBornLongAgo;
    ASSERT_EQ(one[k].privacy, want) << i;
    ASSERT_TRUE(many[k] == one[k]) << i;
  }
}

}  // namespace
}  // namespace genlist::import
