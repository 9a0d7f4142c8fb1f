// The table's promises, checked when it is compiled.
#include "import/gedcom_tags.h"

namespace genlist::import {

namespace {

// Each tag is written in capitals, is short enough that no longer tag shares its code, and comes
// once.
consteval bool tags_are_well_formed() {
  for (std::size_t i = 0; i < std::size(kTags); ++i) {
    const std::string_view tag = kTags[i].tag;
    if (tag.empty() || tag.size() > 7) return false;
    for (const char c : tag) {
      if (kTagBytes[static_cast<unsigned char>(c)] != static_cast<unsigned char>(c)) return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kTags[j].tag == tag) return false;
    }
  }
  return true;
}
static_assert(tags_are_well_formed(), "a tag of kTags is not in capitals, too long or repeated");

// Every line of the block other than the identifiers is filled by exactly one fact, so each
// block fills each of its views once.
consteval bool each_line_filled_once() {
  std::array<int, kKvrLineCount + 1> fills{};
  for (const FactLines& f : kFactLines) {
    if (f.name) {
      for (const KvrLine l : {KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname}) {
        ++fills[static_cast<std::size_t>(l)];
      }
    }
    for (const KvrLine l : {f.value, f.note_value, f.date, f.place, f.note}) {
      ++fills[static_cast<std::size_t>(l)];
    }
  }
  for (std::size_t l = 0; l < kKvrLineCount; ++l) {
    if (fills[l] != (kKvrLines[l].identifier ? 0 : 1)) return false;
  }
  return true;
}
static_assert(each_line_filled_once(), "a line of the block is filled by no fact, or by two");

}  // namespace

}  // namespace genlist::import
