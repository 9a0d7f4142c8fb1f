// The identifiers individuals are written with: genlist shows an identifier up to its first
// blank, so one with blanks or control characters in it is written with "_" in their place,
// and kept apart from every other.
#ifndef GENLIST_IMPORT_WRITTEN_IDS_H
#define GENLIST_IMPORT_WRITTEN_IDS_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "import/gedcom_index.h"

namespace genlist::import {

/// True when the identifier is written otherwise than it is spelt in the file.
bool needs_rewrite(std::string_view xref);

/// The identifier with each blank and each character the output blanks replaced by "_".
std::string rewritten(std::string_view xref);

/// Each individual's identifier in its own ID line and in every link that names it.
class WrittenIds {
 public:
  /// Works out the identifiers of `index`'s individuals, with a warning for each one that
  /// would take another's and is renamed; up to `threads` threads look for the first.
  WrittenIds(const GedcomIndex& index, std::string_view file_name, Diagnostics& diag,
             unsigned threads = 1);

  /// The identifier individual `i` is written with.
  std::string_view of(std::size_t i) const {
    if (!changed_.empty()) {
      const auto it = changed_.find(static_cast<std::uint32_t>(i));
      if (it != changed_.end()) return it->second;
    }
    return index_.xref_of(index_.individuals[i]);
  }

 private:
  const GedcomIndex& index_;
  // The individuals written with another identifier than their own, by index; a sorted map,
  // whose cost no file can steer.
  std::map<std::uint32_t, std::string> changed_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_WRITTEN_IDS_H
