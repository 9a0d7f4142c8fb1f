// Which GEDCOM a header's GEDC VERS value names, for every reader of the header to agree on.
#ifndef GENLIST_IMPORT_GEDCOM_VERSION_H
#define GENLIST_IMPORT_GEDCOM_VERSION_H

#include <string_view>

namespace genlist::import {

/// True when a GEDC VERS value names GEDCOM 7: "7", or "7." and more ("7.0", "7.0.14"), with
/// blanks around it allowed; "5.5.1", "70" or "" are not.
constexpr bool is_gedcom7_version(std::string_view vers) {
  const std::size_t first = vers.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return false;
  vers = vers.substr(first, vers.find_last_not_of(" \t\r") - first + 1);
  return vers == "7" || vers.substr(0, 2) == "7.";
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_VERSION_H
