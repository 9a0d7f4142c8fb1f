// What the importer keeps about every individual between reading the file and writing it:
// the facts a privacy rule looks at and the family links, as indices.
#ifndef GENLIST_IMPORT_PERSON_FACTS_H
#define GENLIST_IMPORT_PERSON_FACTS_H

#include <cstdint>

#include "text_span.h"

namespace genlist::import {

/// Index of no individual or family.
inline constexpr std::uint32_t kNone = 0xFFFFFFFF;

/// One individual's facts, in file order of the INDI records.
struct PersonFacts {
  /// Dates of the first BIRT and of the first CHR or BAPM.
  TextSpan birth_date, baptism_date;
  /// Dates of the first DEAT and of the first BURI or CREM.
  TextSpan death_date, burial_date;
  /// The first FAMC and FAMS pointers as written, without @s.
  TextSpan famc_xref, fams_xref;
  /// Families of the first FAMC and FAMS, or kNone.
  std::uint32_t child_of = kNone, partner_in = kNone;
  /// Individuals written as father, mother and spouse, or kNone.
  std::uint32_t father = kNone, mother = kNone, spouse = kNone;
  /// A DEAT, BURI or CREM is present (with or without a date).
  bool died = false;
  /// A RESN of the record lists privacy or confidential.
  bool restricted = false;
};

/// One family's partners.
struct FamilyLinks {
  /// Individuals of the first HUSB and WIFE, or kNone.
  std::uint32_t husband = kNone, wife = kNone;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PERSON_FACTS_H
