// Comparing the words of GEDCOM files, which write tags, names and keywords in any case.
#ifndef GENLIST_IMPORT_ASCII_CASE_H
#define GENLIST_IMPORT_ASCII_CASE_H

#include <cstddef>
#include <string_view>

namespace genlist::import {

/// An ASCII letter in capitals; every other byte, UTF-8 included, as it is.
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// True when `a` and `b` differ at most in the case of ASCII letters.
constexpr bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_ASCII_CASE_H
