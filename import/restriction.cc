// RESN values, word by word.
#include "restriction.h"

#include <cstddef>

namespace genlist::import {

namespace {

bool same_word(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c =
        word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool restriction_hides(std::string_view resn_value) {
  std::size_t i = 0;
  while (i < resn_value.size()) {
    while (i < resn_value.size() &&
           (resn_value[i] == ' ' || resn_value[i] == '\t' || resn_value[i] == ',')) {
      ++i;
    }
    std::size_t end = i;
    while (end < resn_value.size() && resn_value[end] != ' ' && resn_value[end] != '\t' &&
           resn_value[end] != ',') {
      ++end;
    }
    const std::string_view word = resn_value.substr(i, end - i);
    if (same_word(word, "privacy") || same_word(word, "confidential")) return true;
    i = end;
  }
  return false;
}

}  // namespace genlist::import
