// ANSEL to UTF-8 (first version: ASCII only).
#include "ansel.h"

namespace genlist::import {

std::string ansel_to_utf8(std::string_view bytes, std::size_t& replaced) {
  std::string out;
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      out += "\xEF\xBF\xBD";
      ++replaced;
    }
  }
  return out;
}

}  // namespace genlist::import
