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
    if (by_record_.empty() || by_record_[n].person == 0) return nullptr;
    return &section_.people[by_record_[n].person - 1];
  }
  /// The families that name record n as husband or wife, in the section's order.
  std::span<const std::uint32_t> families(std::size_t n) const {
    if (by_record_.empty()) return {};
    const std::uint32_t first = by_record_[n].first_family;
    return {partner_.data() + first, by_record_[n + 1].first_family - first};
  }
  /// The first family that names record n as a child, or kNoFamily.
  std::uint32_t parents(std::size_t n) const {
    return by_record_.empty() ? kNoFamily : by_record_[n].child_of;
  }
  /// Asks the processor to fetch what the section says of record n, ahead of a visit out of
  /// order.
  void prefetch(std::size_t n) const {
    if (!by_record_.empty()) __builtin_prefetch(by_record_.data() + n);
  }
  /// Asks the processor to fetch record n's person block, the family naming it as a child and
  /// the list of its families, once prefetch(n) has had time to bring where they lie.
  void prefetch_families(std::size_t n) const {
    if (by_record_.empty()) return;
    const ByRecord& b = by_record_[n];
    if (b.person != 0) __builtin_prefetch(&section_.people[b.person - 1]);
    if (b.child_of != kNoFamily) __builtin_prefetch(&resolved_.families[b.child_of]);
    __builtin_prefetch(partner_.data() + b.first_family);
  }
  /// Asks the processor to fetch the first of record n's families, once prefetch_families(n)
  /// has had time to bring their list.
  void prefetch_family(std::size_t n) const {
    const auto f = families(n);
    for (std::size_t i = 0; i < f.size() && i < kPrefetched; ++i) {
      const char* read = reinterpret_cast<const char*>(&section_.families[f[i]]);
      __builtin_prefetch(read);
      __builtin_prefetch(read + sizeof(SectionFamily) - 1);
      __builtin_prefetch(&resolved_.families[f[i]]);
    }
  }
  /// Asks the processor to fetch the children of the first of record n's families, once
  /// prefetch_family(n) has had time to bring where they are.
  void prefetch_children(std::size_t n) const {
    const auto f = families(n);
    for (std::size_t i = 0; i < f.size() && i < kPrefetched; ++i) {
      __builtin_prefetch(children(f[i]).data());
    }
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
  // How many of a record's families are fetched ahead.
  static constexpr std::size_t kPrefetched = 4;
  KvrSection section_;
  ResolvedSection resolved_;
  // What the section says of each record, in one place so that an entry finds it in one read.
  struct ByRecord {
    std::uint32_t person = 0;            // 1 + its person block, 0 for none
    std::uint32_t first_family = 0;      // where its families begin in partner_
    std::uint32_t child_of = kNoFamily;  // the first family naming it as a child
  };
  std::vector<ByRecord> by_record_;  // one more than the records, for the last one's families' end
  std::vector<std::uint32_t> partner_;
};

}  // namespace genlist

#endif  // GENLIST_SECTION_LINKS_H
