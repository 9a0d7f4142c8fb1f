// The section's families and person blocks by record, for the linked page: each record's person
// block, the families that name it as a partner, and the first that names it as a child.
#ifndef GENLIST_SECTION_LINKS_H
#define GENLIST_SECTION_LINKS_H

#include <array>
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
  bool empty() const { return families_.empty() && people_.empty(); }
  /// The texts of a person block the entries show.
  struct PersonTexts {
    std::string_view name_suffix;  ///< NS
    std::string_view nickname;     ///< NI
    std::string_view burial_date;  ///< BU
  };
  /// Record n's person block's texts, all empty for none.
  PersonTexts person(std::size_t n) const {
    if (by_record_.empty() || by_record_[n].person == 0) return {};
    return person_texts(by_record_[n].person - 1);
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
    if (b.person != 0) __builtin_prefetch(&people_[b.person - 1]);
    if (b.child_of != kNoFamily) __builtin_prefetch(&families_[b.child_of]);
    __builtin_prefetch(partner_.data() + b.first_family);
  }
  /// Asks the processor to fetch the first of record n's families, once prefetch_families(n)
  /// has had time to bring their list.
  void prefetch_family(std::size_t n) const {
    const auto f = families(n);
    for (std::size_t i = 0; i < f.size() && i < kPrefetched; ++i) {
      const char* at = reinterpret_cast<const char*>(&families_[f[i]]);
      __builtin_prefetch(at);
      __builtin_prefetch(at + sizeof(Family) - 1);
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
  /// Family f's texts as read: its marriage's date and place and its divorce; its lines and
  /// identifiers are not kept.
  SectionFamily family(std::size_t f) const {
    const Family& fam = families_[f];
    SectionFamily out;
    out.marriage_date = text(fam.text[0]);
    out.marriage_place = text(fam.text[1]);
    out.divorce_date = text(fam.text[2]);
    out.divorced = (fam.text[2] & kDivorced) != 0;
    return out;
  }
  /// Family f's husband and wife as records numbered from 0, kNoRecord for none.
  std::uint32_t husband(std::size_t f) const { return record(families_[f].husband); }
  /// Family f's wife.
  std::uint32_t wife(std::size_t f) const { return record(families_[f].wife); }
  /// Family f's children as records numbered from 1, in its order.
  std::span<const std::uint32_t> children(std::size_t f) const {
    return {children_.data() + families_[f].first_child, families_[f].child_count};
  }
  /// No record.
  static constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;
  /// How many families the section has, numbered from 0 in its order.
  std::size_t family_count() const { return families_.size(); }
  /// How many person blocks with an identifier the section has, numbered from 0 in its order.
  std::size_t person_count() const { return people_.size(); }
  /// Person block i's texts.
  PersonTexts person_texts(std::size_t i) const {
    return {text(people_[i][0]), text(people_[i][1]), text(people_[i][2])};
  }
  /// The record person block i belongs to, numbered from 1, or 0.
  std::uint32_t person_record(std::size_t i) const { return person_records_[i]; }

 private:
  class Builder;
  static std::uint32_t record(std::uint32_t from_one) { return from_one - 1; }
  // How many of a record's families are fetched ahead.
  static constexpr std::size_t kPrefetched = 4;
  // A text of the section in 8 bytes: where it begins in the section's bytes (the low 48 bits)
  // and its size, with a bit for a divorce's line beside the divorce date.
  static constexpr unsigned kSizeShift = 48;
  static constexpr std::uint64_t kDivorced = std::uint64_t{1} << 56;
  std::string_view text(std::uint64_t t) const {
    return {bytes_.data() + (t & ((std::uint64_t{1} << kSizeShift) - 1)),
            static_cast<std::size_t>((t >> kSizeShift) & 0xFF)};
  }
  // A family as the entries read it, in 40 bytes instead of its block's views and lines
  // (docs/performance.md, "The linked page with the section and the records' other lines").
  struct Family {
    std::uint32_t husband = 0;  // numbered from 1, 0 for none
    std::uint32_t wife = 0;
    std::uint32_t first_child = 0;  // in children_
    std::uint32_t child_count = 0;
    std::uint64_t text[3] = {};  // the marriage's date and place, the divorce's date
  };
  std::string_view bytes_;
  std::vector<Family> families_;
  std::vector<std::uint32_t> children_;  // every family's child records, family after family
  std::vector<std::array<std::uint64_t, 3>> people_;  // each block's suffix, nickname, burial
  std::vector<std::uint32_t> person_records_;         // each person block's record, from 1, or 0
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
