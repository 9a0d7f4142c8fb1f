// ANSEL, the 8-bit set of older GEDCOM files (Z39.47 with the GEDCOM
// additions), to UTF-8.
#ifndef GENLIST_IMPORT_ANSEL_H
#define GENLIST_IMPORT_ANSEL_H

#include <cstddef>
#include <string>
#include <string_view>

namespace genlist::import {

/// ANSEL bytes to UTF-8, each combining mark moved after its base letter; unknown bytes become
/// U+FFFD, counted in replaced.
std::string ansel_to_utf8(std::string_view bytes, std::size_t& replaced);

/// True when ANSEL gives the byte a meaning (ASCII, a letter or sign, or a combining mark).
bool ansel_assigns(unsigned char byte);

/// True for the ANSEL combining marks, which stand before the letter they belong to.
bool ansel_is_mark(unsigned char byte);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_ANSEL_H
