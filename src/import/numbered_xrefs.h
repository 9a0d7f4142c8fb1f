// Identifiers of the form nearly every file uses, a short prefix and a number ("I123",
// "F45"), looked up in plain arrays indexed by the number instead of a hash table.
#ifndef GENLIST_IMPORT_NUMBERED_XREFS_H
#define GENLIST_IMPORT_NUMBERED_XREFS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/numbered_id.h"

namespace genlist::import {

/// Values of numbered identifiers (split_numbered_id()), one array per prefix (at most
/// kMaxPrefixes of them), within a budget of slots proportional to the records; every other
/// identifier is left to a table. Which identifiers it keeps depends only on the identifiers
/// offered to it, in order, so offering the same ones always splits them the same way. The hash
/// table's inserts and lookups are a cache miss each (docs/performance.md, genlist-import against
/// its I/O floor).
class NumberedXrefs {
 public:
  /// Empties it for about `count` records; `enabled` false keeps nothing (every identifier is
  /// the table's).
  void reset(std::size_t count, bool enabled = true);

  /// True when `key` is kept here; decided once for each identifier, before insert(), and in the
  /// order the identifiers are inserted.
  bool takes(std::string_view key);

  /// Adds `key`, which takes() accepted, with `value` (below 0xFFFFFFFF); false, leaving the
  /// first, when the key is there.
  bool insert(std::string_view key, std::uint32_t value);

  /// What add() did.
  enum class Added : std::uint8_t { kAdded, kRepeated, kNotTaken };
  /// takes() and insert() in one: kNotTaken leaves the key to the table.
  Added add(std::string_view key, std::uint32_t value);

  /// True when `key` would be kept here, with `value` its value or 0xFFFFFFFF when it is not
  /// there; false when the key is the table's.
  bool find(std::string_view key, std::uint32_t& value) const;

  /// Sets the arrays up, before any key is added, as adding every key one by one would leave
  /// them, given each prefix in the order the keys first have it with the highest number it
  /// has; false, changing nothing, when the budget might refuse a key on the way.
  bool size_for(const std::vector<std::pair<std::string_view, std::uint64_t>>& highest);

  /// The array kept for `prefix`, indexed by number, or null when there is none.
  std::uint32_t* array_of(std::string_view prefix);

  /// Value of a slot that holds no key; every value is below it.
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

  /// Most prefixes kept.
  static constexpr std::size_t kMaxPrefixes = 8;

 private:
  std::size_t slot_of(std::string_view prefix) const;
  // The slot `key`'s array would be, registering its prefix; kMaxPrefixes when it is not kept.
  std::size_t slot_taking(std::string_view key, std::uint32_t& number);

  bool enabled_ = false;
  std::size_t budget_ = 0;  // slots the arrays may still grow by
  std::vector<std::string> prefixes_;
  std::vector<std::vector<std::uint32_t>> values_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_NUMBERED_XREFS_H
