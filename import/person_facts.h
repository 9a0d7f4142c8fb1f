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
  /// Date of the first BIRT; when that has none, of the first CHR or BAPM.
  TextSpan birth_date;
  /// Date of the first DEAT; when that has none, of the first BURI or CREM.
  TextSpan death_date;
  /// The RESN value ("confidential", "locked", "privacy"), or empty.
  TextSpan restriction;
  /// The first FAMC and FAMS pointers as written, without @s.
  TextSpan famc_xref, fams_xref;
  /// Families of the first FAMC and FAMS, or kNone.
  std::uint32_t child_of = kNone, partner_in = kNone;
  /// Individuals written as father, mother and spouse, or kNone.
  std::uint32_t father = kNone, mother = kNone, spouse = kNone;
  /// The birth date came from a christening or baptism.
  bool birth_from_baptism = false;
  /// A DEAT, BURI or CREM is present (with or without a date).
  bool died = false;
};

/// One family's partners.
struct FamilyLinks {
  /// Individuals of the first HUSB and WIFE, or kNone.
  std::uint32_t husband = kNone, wife = kNone;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PERSON_FACTS_H
