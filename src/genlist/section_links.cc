// The section's links by record, gathered in one pass over its families and person blocks.
#include "genlist/section_links.h"

#include "genlist/reader.h"

namespace genlist {

SectionLinks::SectionLinks(std::string_view bytes, std::uint64_t first_line, std::size_t count,
                           const SectionLookup& lookup, Diagnostics& diag)
    : section_(read_kvr_section(bytes, first_line, kInputName, diag)),
      resolved_(resolve_kvr_section(section_, lookup, kInputName, diag)) {
  if (!section_.people.empty()) {
    person_.assign(count, 0);
    for (std::size_t i = 0; i < resolved_.people.size(); ++i) {
      const std::uint32_t r = resolved_.people[i];
      if (r != 0) person_[r - 1] = static_cast<std::uint32_t>(i + 1);
    }
  }
  if (section_.families.empty()) return;
  // The partners' families by counting: two passes over the families, each family once.
  partner_start_.assign(count + 1, 0);
  child_of_.assign(count, kNoFamily);
  for (const ResolvedFamily& f : resolved_.families) {
    if (f.husband != 0) ++partner_start_[f.husband];
    if (f.wife != 0) ++partner_start_[f.wife];
  }
  for (std::size_t n = 0; n < count; ++n) partner_start_[n + 1] += partner_start_[n];
  partner_.resize(partner_start_[count]);
  std::vector<std::uint32_t> next(partner_start_.begin(), partner_start_.end() - 1);
  for (std::size_t i = 0; i < resolved_.families.size(); ++i) {
    const ResolvedFamily& f = resolved_.families[i];
    const auto family = static_cast<std::uint32_t>(i);
    if (f.husband != 0) partner_[next[f.husband - 1]++] = family;
    if (f.wife != 0) partner_[next[f.wife - 1]++] = family;
    for (const std::uint32_t c : resolved_.children_of(f)) {
      if (child_of_[c - 1] == kNoFamily) child_of_[c - 1] = family;
    }
  }
}

}  // namespace genlist
