// Writing the section after the end-of-data line: a family block and a person block, their
// values cleaned and fitted as the records' are.
#ifndef GENLIST_IMPORT_KVR_SECTION_WRITER_H
#define GENLIST_IMPORT_KVR_SECTION_WRITER_H

#include <span>
#include <string>
#include <string_view>

#include "common/writer.h"
#include "import/kvr_block.h"

namespace genlist::import {

/// One family as its block holds it; any bytes at all (they are cleaned when written).
struct SectionFamilyValues {
  std::string_view husband;                    ///< identifier, empty for none
  std::string_view wife;                       ///< identifier, empty for none
  std::string_view marriage_date;              ///< empty for none
  std::string_view marriage_place;             ///< empty for none
  bool divorced = false;                       ///< writes a divorce date line, empty or not
  std::string_view divorce_date;               ///< written only when `divorced`
  std::span<const std::string_view> children;  ///< identifiers, in the family's order
};

/// One person's fields that a record has no line for; any bytes at all.
struct SectionPersonValues {
  std::string_view id;           ///< the person's record's identifier, required
  std::string_view name_suffix;  ///< empty for none
  std::string_view nickname;     ///< empty for none
  std::string_view burial_date;  ///< empty for none
};

/// Writes "FAM", its value lines and "END". Each value is cleaned as write_block() cleans it;
/// a text too long for its line is cut as write_block() cuts one, an identifier too long is
/// left out with its line (counted in `dropped`). A line whose value is empty is left out, but
/// for the divorce date of a divorced family. `scratch` is reused storage.
BlockChanges write_family_block(const SectionFamilyValues& family, Writer& out,
                                std::string& scratch);

/// Writes "PER", its value lines and "END", each value as write_family_block() writes one.
/// Nothing is written when the identifier is empty once cleaned, or too long for its line
/// (`id_dropped`), since a person block without one says nothing of anyone.
BlockChanges write_person_block(const SectionPersonValues& person, Writer& out,
                                std::string& scratch);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_KVR_SECTION_WRITER_H
