// Who is shown and who is masked when a tree is published: the people presumed living and the
// records marked private.
#ifndef GENLIST_IMPORT_PRIVACY_H
#define GENLIST_IMPORT_PRIVACY_H

#include <cstdint>
#include <vector>

#include "import/privacy_rule.h"

namespace genlist::import {

struct GedcomIndex;

/// The rule's verdict on one person and the reason for it.
enum class Privacy : std::uint8_t {
  kDied,               ///< shown: a death, burial or cremation is recorded
  kBornLongAgo,        ///< shown: the birth or baptism year is old enough
  kRelativesLongAgo,   ///< shown: the years of parents, children or spouses say so
  kRestricted,         ///< masked: a RESN says privacy or confidential
  kDateUnreadable,     ///< masked: a birth or baptism date cannot be read
  kBornRecently,       ///< masked: the birth or baptism year is too recent
  kRelativesRecently,  ///< masked: the years of parents, children or spouses say so
  kNothingKnown,       ///< masked: no year of the person or of a relative is known
};

/// True for the verdicts that mask the person.
inline bool is_masked(Privacy p) {
  return p >= Privacy::kRestricted;
}

/// The verdict on every individual of `index`, in its order. A RESN of privacy or
/// confidential masks; else a death, burial or cremation that is undated, or whose date is
/// read as a year and allows no day after rule.today, shows (a phrase, an unreadable date or
/// one to come proves nothing);
/// else a birth or baptism date that cannot be read masks; else the latest year of every birth
/// and baptism shows the person when it is more than rule.living_years before rule.this_year
/// (for 2026 and 110: 1915 or earlier) and masks them otherwise. With no year of their own
/// (a lower bound such as AFT 1900 gives none), relatives decide: a child born that long ago
/// shows the person; else the latest estimate is weighed the same way (a parent's year + 20, a
/// child's year - 20, a spouse's year, where a relative's year is their birth or baptism year,
/// or the year they died when that is unknown). A year or an estimate is never taken earlier
/// than a lower bound of the person's own. With nothing to go on, the person is masked. Dates
/// are read as the output writes them. Up to `threads` threads read the dates; the verdicts are
/// the same whatever the number.
std::vector<Privacy> decide_privacy(const GedcomIndex& index, const PrivacyRule& rule,
                                    unsigned threads = 1);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PRIVACY_H
