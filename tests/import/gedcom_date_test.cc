// Reading years from date values as real files and the GEDCOM versions write them.
#include "import/gedcom_date.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace genlist::import {
namespace {

std::string year_dump(std::string_view date) {
  const std::optional<int> y = date_year(date);
  return y ? std::to_string(*y) : "none";
}

TEST(DateYear, Forms) {
  struct Case {
    std::string_view date, year;
  };
  static const Case kCases[] = {
      // Plain dates, with months as files write them.
      {"1 JAN 1900", "1900"},
      {"JAN 1900", "1900"},
      {"1900", "1900"},
      {"11 Oct 1860", "1860"},
      {"15 feb 1859", "1859"},
      {"850", "850"},
      {"  3 MAR 1841  ", "1841"},
      {"ABT    1850", "1850"},
      // Written out, as one sample file does.
      {"Tuesday, 9th November 1841", "1841"},
      {"Sunday, 1st December 1844", "1844"},
      {"Wednesday, 22nd September 1948", "1948"},
      {"3rd June 1865", "1865"},
      {"Nov. 1841", "1841"},
      // Qualifiers and ranges: the later year.
      {"ABT 1900", "1900"},
      {"ABT. 1900", "1900"},
      {"CAL 1900", "1900"},
      {"EST 1829", "1829"},
      {"BEF 1 JAN 1900", "1900"},
      {"AFT 1900", "none"},  // a lower bound: any later year
      {"AFT 1 JAN 1900", "none"},
      {"BET 1900 AND 1910", "1910"},
      {"BET 1 JAN 1910 AND 1900", "1910"},
      {"FROM 1900 TO 1905", "1905"},
      {"FROM 1900", "none"},  // open, so a lower bound too
      {"TO MAR 1901", "1901"},
      {"INT 1900 (from the census)", "1900"},
      {"ABT 1900 (family bible)", "1900"},
      // Dual years name the later year; a second part that is not the next year is no dual
      // year.
      {"1750/51", "1751"},
      {"12 FEB 1699/00", "1700"},
      {"1750/1751", "1751"},
      {"1750/52", "none"},
      // Epochs.
      {"44 B.C.", "-44"},
      {"500 BCE", "-500"},
      {"ABT 100 BC", "-100"},
      // Calendars: Julian keeps its year; French Republican and Hebrew years convert, to the
      // later Gregorian year where a month straddles two.
      {"@#DGREGORIAN@ 1 JAN 1900", "1900"},
      {"@#DJULIAN@ 1 JAN 1700", "1700"},
      {"@#DFRENCH R@ 1 VEND 12", "1803"},
      {"@#DFRENCH R@ GERM 12", "1804"},
      {"@#DFRENCH R@ 12", "1804"},
      {"@#DHEBREW@ 1 TSH 5700", "1939"},
      {"@#DHEBREW@ NSN 5700", "1940"},
      {"@#DHEBREW@ 5700", "1940"},
      {"BET @#DJULIAN@ 1700 AND @#DGREGORIAN@ 1710", "1710"},
      {"JULIAN 1 JAN 1700", "1700"},
      {"FRENCH_R 1 VEND 12", "1803"},
      {"HEBREW TSH 5700", "1939"},
      {"GREGORIAN 1900 BCE", "-1900"},
      {"@#DROMAN@ 1 JAN 1900", "none"},
      {"@#DUNKNOWN@ 1900", "none"},
      {"_MAYAN 1900", "none"},
      {"@#DJULIAN 1700", "none"},
      // A month of another calendar is not read in this one.
      {"1 VEND 12", "none"},
      {"@#DHEBREW@ 1 JAN 5700", "none"},
      // No year, or nothing readable: unknown.
      {"", "none"},
      {"JAN", "none"},
      {"1 JAN", "none"},
      {"Tuesday", "none"},
      {"(unknown)", "none"},
      {"INT (about the war)", "none"},
      {"ABT", "none"},
      {"Y", "none"},
      {"unknown", "none"},
      {"BET 1900 AND sometime", "none"},
      {"1 JAN 85", "none"},
      {"85", "none"},
      {"12345", "none"},
      {"1900-05-12", "none"},
      {"12/05/1900", "none"},
      {"1 JAN 1900 1901", "none"},
      {"1900 JAN", "none"},
      {"1 2 JAN 1900", "none"},
      {"JAN FEB 1900", "none"},
      {"1900 BC BC", "none"},
      {"@#DFRENCH R@ 12 B.C.", "none"},
      {"ABOUTABOUTABOUTABOUT 1900", "none"},
  };
  for (const Case& c : kCases) EXPECT_EQ(year_dump(c.date), c.year) << c.date;
}

TEST(ReadDate, BoundsAndEarliestDay) {
  // Whether a value was read, the year a rule may weigh, the latest year it names and the
  // earliest day it allows: what tells a birth with a year from a lower bound, and a death that
  // has happened from one dated in the future.
  struct Case {
    std::string_view date;
    bool read;
    std::string_view year;
    int named_year, earliest_day;
  };
  static const Case kCases[] = {
      {"1900", true, "1900", 1900, 19000101},
      {"JUN 1900", true, "1900", 1900, 19000601},
      {"14 JUN 1900", true, "1900", 1900, 19000614},
      {"ABT 1900", true, "1900", 1900, 19000101},
      {"BEF 1900", true, "1900", 1900, INT_MIN},
      {"TO 1900", true, "1900", 1900, INT_MIN},
      {"AFT 1900", true, "none", 1900, 19001232},  // after the last day of 1900
      {"AFT 1 JAN 1900", true, "none", 1900, 19000102},
      {"AFTER 1900", true, "none", 1900, 19001232},
      {"FROM 1900", true, "none", 1900, 19000101},
      {"FROM 1900 TO 1905", true, "1905", 1905, 19000101},
      {"BET 1900 AND 1910", true, "1910", 1910, 19000101},
      {"BET 1910 AND 1900", true, "1910", 1910, 19000101},
      {"44 B.C.", true, "-44", -44, -439899},
      {"@#DHEBREW@ 5700", true, "1940", 1940, 19390101},
      {"14.07.1925", false, "none", 0, INT_MIN},
      {"1995-12-25", false, "none", 0, INT_MIN},
      {"AFT", false, "none", 0, INT_MIN},
  };
  for (const Case& c : kCases) {
    const DateReading r = read_date(c.date);
    EXPECT_EQ(r.read, c.read) << c.date;
    EXPECT_EQ(r.year ? std::to_string(*r.year) : "none", c.year) << c.date;
    if (!c.read) continue;
    EXPECT_EQ(r.named_year, c.named_year) << c.date;
    EXPECT_EQ(r.earliest_day, c.earliest_day) << c.date;
  }
}

}  // namespace
}  // namespace genlist::import
