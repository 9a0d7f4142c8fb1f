// Who is shown and who is masked when a tree is published: the people presumed living and the
// records marked private.
#ifndef GENLIST_IMPORT_PRIVACY_H
#define GENLIST_IMPORT_PRIVACY_H

#include <climits>
#include <cstdint>
#include <vector>

#include "import/person_facts.h"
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

/// A year the rule weighs when there is none.
inline constexpr int kNoYear = INT_MIN;

/// The relative whose year decides for a person with no year of their own.
enum class Relation : std::uint8_t { kNobody, kFather, kMother, kChild, kSpouse };

/// A year the rule weighed, and the event it comes from.
struct EventYear {
  /// The year, or kNoYear (an undated death, or none).
  int year = kNoYear;
  /// The event's tag.
  EventTag tag = EventTag::kBirth;
  /// The year is a lower bound's (AFT 1900): born after it.
  bool after = false;
  /// Equal in every part.
  bool operator==(const EventYear&) const = default;
};

/// The rule's verdict on one person, with the evidence it went by.
struct Verdict {
  /// What the rule decided, and by which of its steps.
  Privacy privacy = Privacy::kNothingKnown;
  /// kRestricted: the RESN word that restricts.
  Restriction restriction = Restriction::kNone;
  /// Who `relative` is, for kRelativesLongAgo and kRelativesRecently.
  Relation relation = Relation::kNobody;
  /// kDied: the death, burial or cremation that shows the person; kDateUnreadable: the event
  /// (no year); kBornLongAgo and kBornRecently: the year weighed; kRelatives... and
  /// kNothingKnown: a lower bound of their own (a year only when there is one).
  EventYear own;
  /// kRelatives...: the relative's year (a child's that was born long ago, or the one the
  /// estimate comes from).
  EventYear relative;
  /// kRelatives... by an estimate: the estimate from the relative's year (before a lower bound
  /// of their own lifts it); kNoYear for a child born long ago.
  int estimate = kNoYear;
  /// kDateUnreadable: the event's index in GedcomIndex::events.
  std::uint32_t event = kNone;
  /// Equal in every part.
  bool operator==(const Verdict&) const = default;
};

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
/// are read as the output writes them. Each verdict holds the evidence that decided it (ties go
/// to the relative found first). Up to `threads` threads read the dates; the verdicts are the
/// same whatever the number.
std::vector<Verdict> decide_privacy(const GedcomIndex& index, const PrivacyRule& rule,
                                    unsigned threads = 1);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PRIVACY_H
