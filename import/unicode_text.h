// Unicode text helpers: normal form C, UTF-8 validity and cutting text at a
// grapheme-cluster boundary.
#ifndef GENLIST_IMPORT_UNICODE_TEXT_H
#define GENLIST_IMPORT_UNICODE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace genlist::import {

/// Text in normal form C (the input unchanged when it is all ASCII).
std::string to_nfc(std::string_view utf8);

/// True when the bytes are valid UTF-8.
bool valid_utf8(std::string_view bytes);

/// Length of the longest prefix of at most max_bytes bytes ending on a grapheme-cluster boundary.
std::size_t cut_to_fit(std::string_view utf8, std::size_t max_bytes);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_UNICODE_TEXT_H
