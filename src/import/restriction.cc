// RESN values, word by word.
#include "import/restriction.h"

#include <cstddef>

#include "import/ascii_case.h"

namespace genlist::import {

namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

Restriction restriction_of(std::string_view resn_value) {
  std::size_t i = 0;
  while (i < resn_value.size()) {
    while (i < resn_value.size() && !is_letter(resn_value[i])) ++i;
    std::size_t end = i;
    while (end < resn_value.size() && is_letter(resn_value[end])) ++end;
    const std::string_view word = resn_value.substr(i, end - i);
    if (ascii_iequals(word, "privacy")) return Restriction::kPrivacy;
    if (ascii_iequals(word, "confidential")) return Restriction::kConfidential;
    i = end;
  }
  return Restriction::kNone;
}

bool restriction_hides(std::string_view resn_value) {
  return restriction_of(resn_value) != Restriction::kNone;
}

}  // namespace genlist::import
