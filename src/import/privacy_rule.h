// The choices of the privacy rule, apart from the rule itself, for those that only pass them on.
#ifndef GENLIST_IMPORT_PRIVACY_RULE_H
#define GENLIST_IMPORT_PRIVACY_RULE_H

namespace genlist::import {

/// What the privacy rule weighs.
struct PrivacyRule {
  /// Someone born more than this many years before this year is no longer living.
  int living_years = 110;
  /// The year of the reference date (today, or the one given).
  int this_year = 0;
  /// The reference date as year * 10000 + month * 100 + day; 0 for the last day of this_year.
  int today = 0;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PRIVACY_RULE_H
