// The section's links by record, gathered in one pass over its families and person blocks.
#include "genlist/section_links.h"

#include "genlist/reader.h"

namespace genlist {

SectionLinks::SectionLinks(std::string_view bytes, std::uint64_t first_line, std::size_t count,
                           const SectionLookup& lookup, Diagnostics& diag)
    : section_(read_kvr_section(bytes, first_line, kInputName, diag)),
      resolved_(resolve_kvr_section(section_, lookup, kInputName, diag)) {
  if (empty()) return;
  by_record_.resize(count + 1);
  for (std::size_t i = 0; i < resolved_.people.size(); ++i) {
    const std::uint32_t r = resolved_.people[i];
    if (r != 0) by_record_[r - 1].person = static_cast<std::uint32_t>(i + 1);
  }
  // The partners' families by counting: two passes over the families, each family once.
  for (const ResolvedFamily& f : resolved_.families) {
    if (f.husband != 0) ++by_record_[f.husband].first_family;
    if (f.wife != 0) ++by_record_[f.wife].first_family;
  }
  for (std::size_t n = 0; n < count; ++n) {
    by_record_[n + 1].first_family += by_record_[n].first_family;
  }
  partner_.resize(by_record_[count].first_family);
  std::vector<std::uint32_t> next(count);
  for (std::size_t n = 0; n < count; ++n) next[n] = by_record_[n].first_family;
  for (std::size_t i = 0; i < resolved_.families.size(); ++i) {
    const ResolvedFamily& f = resolved_.families[i];
    const auto number = static_cast<std::uint32_t>(i);
    if (f.husband != 0) partner_[next[f.husband - 1]++] = number;
    if (f.wife != 0) partner_[next[f.wife - 1]++] = number;
    for (const std::uint32_t c : resolved_.children_of(f)) {
      if (by_record_[c - 1].child_of == kNoFamily) by_record_[c - 1].child_of = number;
    }
  }
}

}  // namespace genlist
