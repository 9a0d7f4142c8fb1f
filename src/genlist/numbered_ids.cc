// The rule that decides which identifiers the arrays keep, and the arrays.
#include "genlist/numbered_ids.h"

namespace genlist {

void NumberedIds::note(std::string_view id) {
  std::string_view head;
  std::uint32_t number = 0;
  if (!split_numbered_id(id, head, number)) return;
  const std::uint64_t key = pack(head);
  std::size_t p = 0;
  while (p < noted_ && (prefixes_[p].key != key || prefixes_[p].size != head.size())) ++p;
  if (p == noted_) {
    // Past the first kMaxPrefixes prefixes, identifiers are the table's.
    if (noted_ == kMaxPrefixes) return;
    prefixes_[p].key = key;
    prefixes_[p].size = head.size();
    head.copy(prefixes_[p].bytes, head.size());
    ++noted_;
  }
  Prefix& x = prefixes_[p];
  if (number > x.highest) x.highest = number;
  ++x.ids;
}

void NumberedIds::settle(std::size_t records, bool enabled) {
  // Files number their records from 1 with few gaps; a file whose numbers run far past its
  // records leaves the prefix that does so to the table, so the arrays stay small beside the
  // file.
  std::size_t budget = enabled ? 2 * records + 4096 : 0;
  std::size_t total = 0;
  kept_ = 0;
  kept_ids_ = 0;
  for (std::size_t p = 0; p < noted_; ++p) {
    const Prefix x = prefixes_[p];
    if (x.highest + 1 > budget) continue;
    budget -= static_cast<std::size_t>(x.highest + 1);
    Prefix& chosen = prefixes_[kept_++];
    chosen = x;
    chosen.base = total;
    chosen.size_of_array = static_cast<std::size_t>(x.highest + 1);
    total += chosen.size_of_array;
    kept_ids_ += x.ids;
  }
  noted_ = kept_;
  slots_ = HugeArray<std::uint32_t>(total);
}

}  // namespace genlist
