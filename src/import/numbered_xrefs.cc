// The arrays of numbered identifiers and the rule that decides which identifiers they keep.
#include "import/numbered_xrefs.h"

#include <algorithm>

namespace genlist::import {

void NumberedXrefs::reset(std::size_t count, bool enabled) {
  enabled_ = enabled;
  // Twice the records and a little: files number their records from 1 with few gaps, and a file
  // cannot make the arrays much bigger than itself.
  budget_ = enabled ? 2 * count + 4096 : 0;
  prefixes_.clear();
  values_.clear();
}

std::size_t NumberedXrefs::slot_of(std::string_view prefix) const {
  // Most prefixes are one letter, told apart without a call to compare them.
  for (std::size_t s = 0; s < prefixes_.size(); ++s) {
    const std::string& p = prefixes_[s];
    if (p.size() != prefix.size()) continue;
    if (prefix.empty()) return s;
    if (p[0] != prefix[0]) continue;
    if (prefix.size() == 1 || std::string_view(p).substr(1) == prefix.substr(1)) return s;
  }
  return kMaxPrefixes;
}

std::size_t NumberedXrefs::slot_taking(std::string_view key, std::uint32_t& number) {
  if (!enabled_) return kMaxPrefixes;
  std::string_view prefix;
  if (!split_numbered_id(key, prefix, number)) return kMaxPrefixes;
  std::size_t s = slot_of(prefix);
  if (s == kMaxPrefixes) {
    if (prefixes_.size() == kMaxPrefixes) return kMaxPrefixes;
    s = prefixes_.size();
    prefixes_.emplace_back(prefix);
    values_.emplace_back();
  }
  std::vector<std::uint32_t>& values = values_[s];
  if (number < values.size()) return s;
  // Once a prefix is refused a size, it is refused any bigger one, since the budget only
  // shrinks: a key refused here is never found here later.
  const std::uint64_t grow = std::uint64_t{number} + 1 - values.size();
  if (grow > budget_) return kMaxPrefixes;
  budget_ -= static_cast<std::size_t>(grow);
  // Files number their records in turn, so an array mostly grows by the one slot.
  if (grow == 1) {
    values.push_back(kEmpty);
  } else {
    values.resize(std::size_t{number} + 1, kEmpty);
  }
  return s;
}

bool NumberedXrefs::size_for(
    const std::vector<std::pair<std::string_view, std::uint64_t>>& highest) {
  if (!enabled_ || !prefixes_.empty()) return false;
  // Each array grows only to its highest number, so when all of them fit in the budget at once
  // none was ever refused.
  const std::size_t kept = std::min(highest.size(), kMaxPrefixes);
  std::uint64_t total = 0;
  for (std::size_t s = 0; s < kept; ++s) total += highest[s].second + 1;
  if (total > budget_) return false;
  for (std::size_t s = 0; s < kept; ++s) {
    prefixes_.emplace_back(highest[s].first);
    values_.emplace_back(static_cast<std::size_t>(highest[s].second + 1), kEmpty);
  }
  budget_ -= static_cast<std::size_t>(total);
  return true;
}

std::uint32_t* NumberedXrefs::array_of(std::string_view prefix) {
  const std::size_t s = slot_of(prefix);
  return s == kMaxPrefixes ? nullptr : values_[s].data();
}

bool NumberedXrefs::takes(std::string_view key) {
  std::uint32_t number = 0;
  return slot_taking(key, number) != kMaxPrefixes;
}

NumberedXrefs::Added NumberedXrefs::add(std::string_view key, std::uint32_t value) {
  std::uint32_t number = 0;
  const std::size_t s = slot_taking(key, number);
  if (s == kMaxPrefixes) return Added::kNotTaken;
  std::uint32_t& slot = values_[s][static_cast<std::size_t>(number)];
  if (slot != kEmpty) return Added::kRepeated;
  slot = value;
  return Added::kAdded;
}

bool NumberedXrefs::insert(std::string_view key, std::uint32_t value) {
  std::string_view prefix;
  std::uint32_t number = 0;
  (void)split_numbered_id(key, prefix, number);
  std::uint32_t& slot = values_[slot_of(prefix)][static_cast<std::size_t>(number)];
  if (slot != kEmpty) return false;
  slot = value;
  return true;
}

bool NumberedXrefs::find(std::string_view key, std::uint32_t& value) const {
  if (!enabled_) return false;
  std::string_view prefix;
  std::uint32_t number = 0;
  if (!split_numbered_id(key, prefix, number)) return false;
  const std::size_t s = slot_of(prefix);
  if (s == kMaxPrefixes || number >= values_[s].size()) return false;
  value = values_[s][static_cast<std::size_t>(number)];
  return true;
}

}  // namespace genlist::import
