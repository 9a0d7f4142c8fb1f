// Reading the year of a GEDCOM date value, in every form files write dates in.
#ifndef GENLIST_IMPORT_GEDCOM_DATE_H
#define GENLIST_IMPORT_GEDCOM_DATE_H

#include <optional>
#include <string_view>

namespace genlist::import {

/// The Gregorian year a DATE value names, the later one where it could mean two (a range, a
/// dual year, a month of another calendar that straddles the new year); nullopt when it names
/// none (a phrase, a day and month alone, an unknown calendar, words it cannot read). Reads
/// GEDCOM 5.5, 5.5.1 and 7.0 forms: qualifiers (ABT, CAL, EST, BEF, AFT, INT), ranges (BET ...
/// AND ..., FROM ... TO ...), dual years (1750/51), epochs (B.C., BCE), calendar escapes
/// (@#DJULIAN@, @#DFRENCH R@, @#DHEBREW@) and 7.0 calendar names; also months in any case or
/// spelt out, weekdays and ordinal days ("Tuesday, 9th November 1841").
std::optional<int> date_year(std::string_view date);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_DATE_H
