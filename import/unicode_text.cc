// Normal form C, UTF-8 validity and grapheme-cluster cuts (first version: pass-through).
#include "unicode_text.h"

namespace genlist::import {

std::string to_nfc(std::string_view utf8) {
  return std::string(utf8);
}

bool valid_utf8(std::string_view bytes) {
  (void)bytes;
  return true;
}

std::size_t cut_to_fit(std::string_view utf8, std::size_t max_bytes) {
  return utf8.size() < max_bytes ? utf8.size() : max_bytes;
}

}  // namespace genlist::import
