// ANSEL, the 8-bit set of older GEDCOM files, to UTF-8.
#ifndef GENLIST_IMPORT_ANSEL_H
#define GENLIST_IMPORT_ANSEL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace genlist::import {

/// ANSEL bytes to UTF-8, moving each combining mark after its base letter; counts U+FFFD written.
std::string ansel_to_utf8(std::string_view bytes, std::size_t& replaced);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_ANSEL_H
