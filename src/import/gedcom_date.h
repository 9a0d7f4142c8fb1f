// Reading what a GEDCOM date value says of when an event was, in every form files write dates
// in.
#ifndef GENLIST_IMPORT_GEDCOM_DATE_H
#define GENLIST_IMPORT_GEDCOM_DATE_H

#include <climits>
#include <optional>
#include <string_view>

namespace genlist::import {

/// What one DATE value says of when its event can have been.
struct DateReading {
  /// Every date of the value was read.
  bool read = false;
  /// The latest Gregorian year the value allows; nullopt when it was not read, or when it is
  /// only a lower bound (AFT 1900, an open FROM 1900), which allows any later year.
  std::optional<int> year;
  /// The latest year the value names, lower bounds included (1900 of AFT 1900); when read.
  int named_year = 0;
  /// The earliest day the value allows as year * 10000 + month * 100 + day (a missing month or
  /// day taken as the first), INT_MIN when it sets no lower bound (BEF 1900); when read.
  int earliest_day = INT_MIN;
};

/// Reads a DATE value. Each date names the Gregorian year it falls in, the later one where it
/// could mean two (a dual year, a month of another calendar that straddles the new year); the
/// value's year is the latest of its dates'. A phrase, a day and month alone, an unknown
/// calendar or words it cannot read make the whole value unread. Reads GEDCOM 5.5, 5.5.1 and
/// 7.0 forms: qualifiers (ABT, CAL, EST, BEF, AFT, INT), ranges (BET ... AND ..., FROM ... TO
/// ...), dual years (1750/51), epochs (B.C., BCE), calendar escapes (@#DJULIAN@, @#DFRENCH R@,
/// @#DHEBREW@) and 7.0 calendar names; also months in any case or spelt out, weekdays and
/// ordinal days ("Tuesday, 9th November 1841").
DateReading read_date(std::string_view date);

/// read_date(date).year: the year a rule may weigh, or nullopt.
std::optional<int> date_year(std::string_view date);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_DATE_H
