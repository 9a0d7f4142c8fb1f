// The family links between records: who the father, mother and spouse lines name, who the
// children of each person are, and the anchor each person is linked to by.
#ifndef GENLIST_FAMILY_LINKS_H
#define GENLIST_FAMILY_LINKS_H

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/writer.h"
#include "common/xref_table.h"
#include "genlist/huge_array.h"
#include "genlist/numbered_ids.h"
#include "genlist/record_lines.h"
#include "genlist/record_table.h"

namespace genlist {

/// The most bytes full_name() writes: three names of at most 49 bytes and two blanks.
inline constexpr std::size_t kMaxName = 3 * 49 + 2;

/// Writes the full name as the page shows it to `out`, which has room for kMaxName bytes: the
/// names present with one blank between them, and for a person masked as living only those a
/// masked record keeps (kMaskedFirstName and the surname); returns its size (0 for no name).
std::size_t full_name(const RecordLines& r, char* out);

/// Copies `text` to `out` in steps of 16 bytes, so up to 15 bytes past the end of each are read
/// and written: for text with that many readable bytes behind it, such as FamilyLinks' names,
/// and room for them at `out`; returns the end of the copy.
inline char* copy_padded(char* out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += 16) std::memcpy(out + i, text.data() + i, 16);
  return out + text.size();
}

/// Whether an identifier can be an anchor as it is: only ASCII letters, digits, '-', '_' and
/// '.', and not one of the page's own anchors (those beginning with "index").
bool usable_as_anchor(std::string_view id);

/// Every record's family links, resolved once for the whole page; records numbered from 0, as
/// the record table numbers them.
class FamilyLinks {
 public:
  /// Ready for `count` records, each given to add() in file order, then resolve(), so that a
  /// writer can read each record once for all it takes of it.
  explicit FamilyLinks(std::size_t count);
  /// Adds and resolves every record of `table`.
  explicit FamilyLinks(const RecordTable& table);
  FamilyLinks(const FamilyLinks&) = delete;
  FamilyLinks& operator=(const FamilyLinks&) = delete;
  /// Moves the tables.
  FamilyLinks(FamilyLinks&&) noexcept;
  /// Moves the tables.
  FamilyLinks& operator=(FamilyLinks&&) noexcept;
  ~FamilyLinks();
  /// The lines add() takes of a record: the identifier, the names and the links.
  static constexpr LineSet kLines = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                                     KvrLine::kSurname, KvrLine::kFather,    KvrLine::kMother,
                                     KvrLine::kSpouse};
  /// Takes record n's lines, at least those of kLines.
  void add(std::size_t n, const RecordLines& r);
  /// Resolves the links of every record once all are added: identifiers of a prefix and a
  /// number through plain arrays where they fit and fast_paths() allows, the others (or all)
  /// through the hash table, links not kept read from `table`; the links are the same.
  void resolve(const RecordTable& table);
  /// Finds every record's children; `page_order` lists the records in page order, which is the
  /// order of each person's children. Once, before children() is asked.
  void order_children(const std::vector<std::uint32_t>& page_order);

  /// No record: the link line is empty.
  static constexpr std::uint32_t kNone = 0xFFFFFFFE;
  /// No record: the link line names an identifier no record of the file has.
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
  /// The records the father, mother and spouse lines of a record name, or kNone or kUnknown.
  /// The first record of an identifier is the one its links reach.
  struct Family {
    std::uint32_t father, mother, spouse;
  };
  /// Whether a family member is a record of the file.
  static bool is_record(std::uint32_t r) { return r < kNone; }
  /// Record n's father, mother and spouse.
  const Family& family(std::size_t n) const { return family_[n]; }
  /// Record n's children: the records whose father or mother line names it, in page order.
  std::span<const std::uint32_t> children(std::size_t n) const {
    return {children_.data() + child_start_[n], child_start_[n + 1] - child_start_[n]};
  }
  /// Writes the anchor record n is linked to by: its identifier when usable and the first of
  /// that identifier, otherwise "r" and the record's number as the page counts, from 1.
  template <class Out>
  void put_anchor(Out& out, std::size_t n) const {
    const std::uint8_t f = texts_[n].fallback;
    if (f == 0) {
      out.put(id(n));
      return;
    }
    out.put('r');
    out.put_number(static_cast<long long>(n) + 1);
    for (std::uint8_t k = 1; k < f; ++k) out.put('_');
  }
  /// Writes the anchor as put_anchor() does at `out`, with room for copy_padded() to spare;
  /// returns its end.
  char* put_anchor(char* out, std::size_t n) const {
    const std::uint8_t f = texts_[n].fallback;
    if (f == 0) return copy_padded(out, id(n));
    *out++ = 'r';
    out = std::to_chars(out, out + 20, n + 1).ptr;
    for (std::uint8_t k = 1; k < f; ++k) *out++ = '_';
    return out;
  }
  /// Record n's full name, as full_name() writes it, with 15 readable bytes behind it.
  std::string_view name(std::size_t n) const {
    const Text& t = texts_[n];
    return {text_.data() + t.begin + t.id_size, t.name_size};
  }
  /// The anchor as put_anchor() writes it.
  std::string anchor(std::size_t n) const;
  /// How many bytes put_anchor() writes for record n, not counting what copy_padded() spares.
  std::size_t anchor_size(std::size_t n) const {
    const Text& t = texts_[n];
    if (t.fallback == 0) return t.id_size;
    std::size_t digits = 1;
    for (std::size_t rest = (n + 1) / 10; rest != 0; rest /= 10) ++digits;
    return 1 + digits + (t.fallback - 1u);
  }
  /// The record an identifier names, or kNone.
  std::uint32_t find(std::string_view id) const;
  /// Asks the processor to fetch record n's family and anchor, ahead of a visit out of order.
  void prefetch(std::size_t n) const;
  /// Asks the processor to fetch record n's identifier and name, once prefetch(n) has had time
  /// to bring where they lie.
  void prefetch_text(std::size_t n) const;
  /// Asks the processor to fetch where record n's identifier and name lie, and nothing else.
  void prefetch_id(std::size_t n) const;

 private:
  std::string_view id(std::size_t n) const {
    const Text& t = texts_[n];
    return {text_.data() + t.begin, t.id_size};
  }
  class LinkNumbers;
  struct Lookup;
  // Finds the records of a block of identifiers, the fetches of each step ahead of the next.
  void look_up(std::span<Lookup> block) const;
  void index_identifiers(std::size_t in_table);
  // Resolves every record's link lines as the records' lines give them.
  void resolve_read_anew(const RecordTable& table);
  // Resolves every record's link lines from `links`, reading anew only those it did not keep.
  void resolve(const RecordTable& table, const LinkNumbers& links);
  // find() of an identifier the numbered arrays do not keep, whose hash in ids_ is `hash`.
  std::uint32_t find(std::string_view id, std::uint64_t hash) const;
  // Record n's identifier, as ids_ asks for the keys too long for its slots.
  auto id_of() const {
    return [this](std::uint32_t n) { return id(n); };
  }

  // Each record's identifier and full name, one record after another: a copy far smaller than
  // the file for the lookups at random, where a relative's anchor and name are one read away,
  // not four (docs/performance.md, "The linked page beside the listing").
  struct Text {
    std::uint32_t begin;     // of the identifier in text_; the name follows it
    std::uint8_t id_size;    // an identifier's shown text is at most 49 bytes
    std::uint8_t name_size;  // at most kMaxName
    std::uint8_t
        fallback;  // 0 when the anchor is the identifier, else 1 + how many '_' follow "r<n>"
  };
  HugeArray<char> text_;
  HugeArray<Text> texts_;
  std::size_t text_at_ = 0;  // where the next record's identifier goes in text_
  std::size_t with_id_ = 0;  // records with an identifier
  bool numbered_paths_;      // numbered identifiers in their arrays, links kept as numbers
  std::unique_ptr<LinkNumbers> link_numbers_;  // until resolve()
  // Record numbers by the identifiers numbered_ does not keep, the first record of each, under
  // a hash keyed afresh each run: a file cannot choose identifiers that pile up on one slot.
  XrefTable ids_;
  // The identifiers of the usual form, which the hash table then does not hold
  // (docs/performance.md, "The linked page beside the listing"); each slot holds 1 + its
  // record, 0 for none.
  NumberedIds numbered_;
  HugeArray<Family> family_;
  HugeArray<std::uint32_t> child_start_, children_;
};

}  // namespace genlist

#endif  // GENLIST_FAMILY_LINKS_H
