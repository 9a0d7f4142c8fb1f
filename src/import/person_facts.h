// What the importer keeps about every individual between reading the file and writing it:
// the facts a privacy rule looks at and the family links, as indices.
#ifndef GENLIST_IMPORT_PERSON_FACTS_H
#define GENLIST_IMPORT_PERSON_FACTS_H

#include <cstdint>

#include "import/restriction.h"
#include "import/text_span.h"

namespace genlist::import {

/// Index of no individual or family.
inline constexpr std::uint32_t kNone = 0xFFFFFFFF;

/// The tag of an event the privacy rule weighs.
enum class EventTag : std::uint8_t { kBirth, kChristening, kBaptism, kDeath, kBurial, kCremation };

/// An event the privacy rule weighs: a birth, christening or baptism with a date, or a death,
/// burial or cremation that says it happened.
struct EventDate {
  /// No DATE line.
  static constexpr std::uint64_t kUndated = ~std::uint64_t{0};
  /// date_size of a DATE whose lines take 4 GiB or more, which is read as no date at all.
  static constexpr std::uint32_t kTooLong = ~std::uint32_t{0};
  /// Offset in the text of the value of the event's DATE line, or kUndated.
  std::uint64_t date_line = kUndated;
  /// Bytes from there to the end of the lines below the DATE line, or kTooLong; four bytes, so
  /// that an event takes sixteen, which the peak memory feels.
  std::uint32_t date_size = 0;
  /// A death, burial or cremation rather than a birth or baptism.
  bool death = false;
  /// Which of them: the privacy rule names it as its reason.
  EventTag tag = EventTag::kBirth;
};

/// Where one individual's events are in GedcomIndex::events, and how many: apart from
/// PersonFacts, since only the privacy rule reads them, and without it they are not gathered
/// (docs/performance.md, genlist-import against its I/O floor).
struct EventSpan {
  /// The first event's index, and the number of events.
  std::uint32_t first = 0, count = 0;
};

/// One individual's facts, in file order of the INDI records.
struct PersonFacts {
  /// The first FAMC and FAMS pointers as written, without @s.
  TextSpan famc_xref, fams_xref;
  /// Families of the first FAMC and FAMS, or kNone.
  std::uint32_t child_of = kNone, partner_in = kNone;
  /// Individuals written as father, mother and spouse, or kNone.
  std::uint32_t father = kNone, mother = kNone, spouse = kNone;
  /// The first word of a RESN of the record that keeps it from the public, if any.
  Restriction restriction = Restriction::kNone;
};

/// One family's partners.
struct FamilyLinks {
  /// Individuals of the first HUSB and WIFE, or kNone.
  std::uint32_t husband = kNone, wife = kNone;
  /// A RESN of the family lists privacy or confidential.
  bool restricted = false;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PERSON_FACTS_H
