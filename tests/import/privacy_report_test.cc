// The report's words for the rule's evidence, and lines no value can break.
#include "import/privacy_report.h"

#include <gtest/gtest.h>

#include <string>

namespace genlist::import {
namespace {

// A verdict with the evidence given.
Verdict verdict(Privacy privacy, EventYear own = {}, Relation relation = Relation::kNobody,
                EventYear relative = {}, int estimate = kNoYear) {
  // The restriction has no parameter here, so it keeps the default a Verdict starts with, and a
  // case about RESN has to set it on the result.
  Verdict v;
  v.privacy = privacy;
  v.own = own;
  v.relation = relation;
  v.relative = relative;
  v.estimate = estimate;
  return v;
}

// In a year's braces the number comes first, then the event that picks the verb, then a flag for a
// lower bound: {1990, kChristening, true} reads "christened after 1990", kNoYear reads "undated",
// and a negative year is BC, so -44 reads "44 BC".
TEST(PrivacyReport, ReasonsNameTheEvidence) {
  const GedcomIndex index;
  Verdict confidential = verdict(Privacy::kRestricted);
  confidential.restriction = Restriction::kConfidential;
  // Copied before its restriction changes, so the two RESN verdicts differ in that one field.
  Verdict privacy = confidential;
  privacy.restriction = Restriction::kPrivacy;
  const struct {
    Verdict verdict;
    std::string_view reason;
  } kCases[] = {
      {verdict(Privacy::kDied, {1950, EventTag::kDeath}), "died 1950"},
      {verdict(Privacy::kDied, {kNoYear, EventTag::kBurial}), "buried (undated)"},
      {verdict(Privacy::kDied, {2001, EventTag::kCremation}), "cremated 2001"},
      {verdict(Privacy::kBornLongAgo, {-44, EventTag::kBirth}), "born 44 BC"},
      {verdict(Privacy::kBornRecently, {1990, EventTag::kChristening, true}),
       "christened after 1990"},
      {privacy, "RESN privacy on the person"},
      {confidential, "RESN confidential on the person"},
      {verdict(Privacy::kRelativesLongAgo, {}, Relation::kChild, {1890, EventTag::kBaptism}),
       "child baptised 1890"},
      {verdict(Privacy::kRelativesRecently, {}, Relation::kMother, {1960, EventTag::kBirth}, 1980),
       "no year of their own; mother born 1960, so about 1980"},
      {verdict(Privacy::kRelativesRecently, {1950, EventTag::kBirth, true}, Relation::kSpouse,
               {1890, EventTag::kBurial}, 1890),
       "no year of their own; spouse buried 1890, so about 1890, but born after 1950"},
      {verdict(Privacy::kNothingKnown), "nothing to go on"},
      {verdict(Privacy::kNothingKnown, {1900, EventTag::kBaptism, true}),
       "nothing to go on (baptised after 1900 gives no year)"},
      // An unreadable date that the index does not hold is only named.
      {verdict(Privacy::kDateUnreadable, {kNoYear, EventTag::kBaptism}), "baptism date unreadable"},
  };
  for (const auto& c : kCases) EXPECT_EQ(privacy_reason(c.verdict, index), c.reason);
}

// Whatever the values hold, a line has four tabs and one line feed. A tab, CR or LF inside a value
// becomes a blank, as do U+0085 and U+2028, which take two and three bytes.
TEST(PrivacyReport, LinesKeepTheirColumns) {
  std::string out;
  append_report_line(out, "I\t1\r\n", "I_1", {" Ann\x1b", "", "Lee\u2028Roe "}, Published::kShown,
                     "died 1950");
  // The length is given because the zero byte would otherwise end the identifier after "I". An
  // octal escape takes at most three digits, so the 2 is a character of its own.
  append_report_line(out, std::string_view("I\0002", 3), "", {"B\xC2\x85o"}, Published::kOmitted,
                     "born 1990");
  // With no names the column stays, empty, between its two tabs.
  append_report_line(out, "I3", "L1", {}, Published::kMasked, "nothing to go on");
  EXPECT_EQ(out,
            "I 1  \tI_1\tAnn  Lee Roe\tshown\tdied 1950\n"
            "I2\t\tB o\tomitted\tborn 1990\n"
            "I3\tL1\t\tmasked\tnothing to go on\n");
}

}  // namespace
}  // namespace genlist::import
