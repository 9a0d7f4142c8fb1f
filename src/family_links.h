// The family links between records: who the father, mother and spouse lines name, who the
// children of each person are, and the anchor each person is linked to by.
#ifndef GENLIST_FAMILY_LINKS_H
#define GENLIST_FAMILY_LINKS_H

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "record_table.h"

namespace genlist {

/// A link line's identifier: its text after the prefix, up to its first blank.
std::string_view link_text(std::string_view stored);

/// Whether an identifier can be an anchor as it is: only ASCII letters, digits, '-', '_' and
/// '.', and not one of the page's own anchors (those beginning with "index").
bool usable_as_anchor(std::string_view id);

/// Every record's family links, resolved once for the whole page.
class FamilyLinks {
 public:
  /// Resolves the links of every record; `page_order` lists the record numbers in page order,
  /// which is the order of each person's children.
  FamilyLinks(const RecordTable& table, const std::vector<std::uint32_t>& page_order);

  /// No record: the link line is empty or names no identifier of the file.
  static constexpr std::uint32_t kNone = 0;
  /// The record the father, mother or spouse line of record n names, or kNone. The first
  /// record of an identifier is the one its links reach.
  std::uint32_t father(std::size_t n) const { return father_[n - 1]; }
  std::uint32_t mother(std::size_t n) const { return mother_[n - 1]; }
  std::uint32_t spouse(std::size_t n) const { return spouse_[n - 1]; }
  /// Record n's children: the records whose father or mother line names it, in page order.
  std::span<const std::uint32_t> children(std::size_t n) const {
    return {children_.data() + child_start_[n - 1], child_start_[n] - child_start_[n - 1]};
  }
  /// The anchor record n is linked to by: its identifier when usable and the first of that
  /// identifier, otherwise "r" and the record number.
  std::string anchor(std::size_t n) const;
  /// The record an identifier names, or kNone.
  std::uint32_t find(std::string_view id) const;

 private:
  void index_identifiers();

  const RecordTable& table_;
  std::vector<std::string_view> ids_;
  std::vector<std::uint32_t> slots_;  // open addressing over ids_, record numbers, 0 for empty
  std::vector<std::uint32_t> father_, mother_, spouse_;
  std::vector<std::uint32_t> child_start_, children_;
};

}  // namespace genlist

#endif  // GENLIST_FAMILY_LINKS_H
