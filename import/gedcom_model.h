// The parts of a GEDCOM file the importer keeps: individuals and families, linked by index.
#ifndef GENLIST_IMPORT_GEDCOM_MODEL_H
#define GENLIST_IMPORT_GEDCOM_MODEL_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace genlist::import {

/// One event of a person (birth, death, burial...): whether the record has it, and its first
/// date, place and note as UTF-8 text (values joined from CONC/CONT, not yet cut to fit).
struct Event {
  bool present = false;   ///< the record has this event, with or without details
  std::string value;      ///< the event line's own value (`DEAT Y` gives "Y")
  std::string date;       ///< the DATE value as written
  std::string place;      ///< the PLAC value
  std::string note;       ///< the first NOTE, inline or resolved from a NOTE record
};

/// One INDI record.
struct Individual {
  std::string xref;       ///< cross-reference without its @s ("I12")
  std::size_t line = 0;   ///< line of the GEDCOM file where the record starts
  std::string first, middle, surname;
  std::string sex;        ///< the SEX value as given, empty when absent
  Event birth, christening, death, burial, cremation;  ///< christening: CHR or BAPM
  std::string education, occupation, religion, note;
  std::string resn;       ///< the RESN value, lower-cased ("privacy", "confidential", "locked")
  std::vector<std::size_t> famc;  ///< families this person is a child of, in file order
  std::vector<std::size_t> fams;  ///< families this person is a partner in, in file order
};

/// One FAM record.
struct Family {
  std::string xref;
  std::optional<std::size_t> husb, wife;  ///< indices into Tree::people
  std::vector<std::size_t> children;      ///< indices into Tree::people
};

/// Everything read from one GEDCOM file, in file order.
struct Tree {
  std::vector<Individual> people;
  std::vector<Family> families;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_MODEL_H
