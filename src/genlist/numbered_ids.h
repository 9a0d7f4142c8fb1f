// Identifiers of the form nearly every data file uses, a short prefix and a number ("I123"),
// found in plain arrays indexed by the number instead of a hash table.
#ifndef GENLIST_NUMBERED_IDS_H
#define GENLIST_NUMBERED_IDS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/numbered_id.h"
#include "genlist/huge_array.h"

namespace genlist {

/// Record numbers by identifier for numbered identifiers (split_numbered_id()) of a kept prefix,
/// one array per prefix, in memory proportional to the records; every other identifier
/// is left to a table. Which identifiers it keeps depends only on the identifiers noted, in
/// their order.
class NumberedIds {
 public:
  /// Most prefixes kept.
  static constexpr std::size_t kMaxPrefixes = 8;
  /// No prefix: the identifier is the table's.
  static constexpr std::size_t kNoPrefix = kMaxPrefixes;

  /// Counts identifier `id` of the records, taken in record order, before settle().
  void note(std::string_view id);
  /// Chooses the prefixes kept, those first noted whose arrays fit a budget of about twice
  /// `records` slots together, and makes their arrays, all empty; `enabled` false keeps none.
  void settle(std::size_t records, bool enabled = true);
  /// How many of the noted identifiers have a kept prefix.
  std::size_t kept() const { return kept_ids_; }

  /// The kept prefix `id` has, with the number after it, or kNoPrefix; once settled.
  std::size_t prefix_of(std::string_view id, std::uint32_t& number) const {
    std::string_view head;
    if (kept_ == 0 || !split_numbered_id(id, head, number)) return kNoPrefix;
    const std::uint64_t key = pack(head);
    for (std::size_t p = 0; p < kept_; ++p) {
      if (prefixes_[p].key == key && prefixes_[p].size == head.size()) return p;
    }
    return kNoPrefix;
  }
  /// Where the record of prefix `p`'s number `number` is kept (0 for none), or null when the
  /// number is past every noted one of the prefix, so that no record has it.
  std::uint32_t* slot(std::size_t p, std::uint32_t number) {
    return number < prefixes_[p].size_of_array ? slots_.data() + prefixes_[p].base + number
                                               : nullptr;
  }
  /// slot(), to read.
  const std::uint32_t* slot(std::size_t p, std::uint32_t number) const {
    return number < prefixes_[p].size_of_array ? slots_.data() + prefixes_[p].base + number
                                               : nullptr;
  }
  /// How many prefixes are kept: 0 to kept_prefixes() - 1.
  std::size_t kept_prefixes() const { return kept_; }
  /// Kept prefix `p`'s bytes.
  std::string_view prefix(std::size_t p) const { return {prefixes_[p].bytes, prefixes_[p].size}; }

 private:
  // A prefix's bytes as one integer, the first byte lowest.
  static std::uint64_t pack(std::string_view prefix) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      key |= std::uint64_t{static_cast<unsigned char>(prefix[i])} << (8 * i);
    }
    return key;
  }
  struct Prefix {
    std::uint64_t key = 0;  // pack() of its bytes
    char bytes[kMaxNumberedPrefix] = {};
    std::size_t size = 0;
    std::uint64_t highest = 0;  // of the numbers noted
    std::size_t ids = 0;        // identifiers noted with it
    std::size_t base = 0;       // of its array in slots_
    std::size_t size_of_array = 0;
  };
  std::array<Prefix, kMaxPrefixes> prefixes_{};
  std::size_t noted_ = 0;  // prefixes noted, the first kMaxPrefixes
  std::size_t kept_ = 0;   // the first kept_ of prefixes_, once settled
  std::size_t kept_ids_ = 0;
  HugeArray<std::uint32_t> slots_;
};

}  // namespace genlist

#endif  // GENLIST_NUMBERED_IDS_H
