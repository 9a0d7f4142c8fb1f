// The section's families and person blocks by record, for the linked page: each record's person
// block, the families that name it as a partner, and the first that names it as a child.
#ifndef GENLIST_SECTION_LINKS_H
#define GENLIST_SECTION_LINKS_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "genlist/kvr_section.h"

namespace genlist {

/// The section as the linked page's entries ask for it; records numbered from 0.
class SectionLinks {
 public:
  /// No section: every question has no answer.
  SectionLinks() = default;
  /// Reads `bytes`, the section of `count` records beginning at line `first_line` of the data
  /// file, and resolves it through `lookup`; warnings go to `diag`.
  SectionLinks(std::string_view bytes, std::uint64_t first_line, std::size_t count,
               const SectionLookup& lookup, Diagnostics& diag);
  /// Whether the section holds nothing an entry shows.
  bool empty() const { return section_.families.empty() && section_.people.empty(); }
  /// Record n's person block, or null.
  const SectionPerson* person(std::size_t n) const {
    if (person_.empty() || person_[n] == 0) return nullptr;
    return &section_.people[person_[n] - 1];
  }
  /// The families that name record n as husband or wife, in the section's order.
  std::span<const std::uint32_t> families(std::size_t n) const {
    if (partner_start_.empty()) return {};
    return {partner_.data() + partner_start_[n], partner_start_[n + 1] - partner_start_[n]};
  }
  /// The first family that names record n as a child, or kNoFamily.
  std::uint32_t parents(std::size_t n) const {
    return child_of_.empty() ? kNoFamily : child_of_[n];
  }
  /// No family.
  static constexpr std::uint32_t kNoFamily = 0xFFFFFFFF;
  /// Family f as read.
  const SectionFamily& family(std::size_t f) const { return section_.families[f]; }
  /// Family f's husband and wife as records numbered from 0, kNoRecord for none.
  std::uint32_t husband(std::size_t f) const { return record(resolved_.families[f].husband); }
  /// Family f's wife.
  std::uint32_t wife(std::size_t f) const { return record(resolved_.families[f].wife); }
  /// Family f's children as records numbered from 1, in its order.
  std::span<const std::uint32_t> children(std::size_t f) const {
    return resolved_.children_of(resolved_.families[f]);
  }
  /// No record.
  static constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;
  /// Every family as read, in the section's order.
  const std::vector<SectionFamily>& all_families() const { return section_.families; }
  /// Every person block as read, with its record numbered from 1 (0 for none) beside it.
  const std::vector<SectionPerson>& all_people() const { return section_.people; }
  /// The record person block i belongs to, numbered from 1, or 0.
  std::uint32_t person_record(std::size_t i) const { return resolved_.people[i]; }

 private:
  static std::uint32_t record(std::uint32_t from_one) { return from_one - 1; }
  KvrSection section_;
  ResolvedSection resolved_;
  std::vector<std::uint32_t> person_;         // 1 + the person block of each record, 0 for none
  std::vector<std::uint32_t> partner_start_;  // where each record's families begin in partner_
  std::vector<std::uint32_t> partner_;
  std::vector<std::uint32_t> child_of_;  // the first family naming each record as a child
};

}  // namespace genlist

#endif  // GENLIST_SECTION_LINKS_H
