// The family links between records: who the father, mother and spouse lines name, who the
// children of each person are, and the anchor each person is linked to by.
#ifndef GENLIST_FAMILY_LINKS_H
#define GENLIST_FAMILY_LINKS_H

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/writer.h"
#include "genlist/huge_array.h"
#include "genlist/numbered_ids.h"
#include "genlist/record_lines.h"
#include "genlist/record_table.h"

namespace genlist {

/// The link lines, in the order of their lines.
inline constexpr std::array<KvrLine, 3> kLinkLines = {KvrLine::kFather, KvrLine::kMother,
                                                      KvrLine::kSpouse};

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

/// Every record's family links, resolved once for the whole page. People are numbered from 1
/// here: person n is record n - 1 of the table.
class FamilyLinks {
 public:
  /// Resolves the links of every record: identifiers of a prefix and a number through plain
  /// arrays where they fit and fast_paths() allows, the others (or all) through the hash table;
  /// the links are the same.
  explicit FamilyLinks(const RecordTable& table);
  /// Finds every person's children; `page_order` lists the people in page order, which is the
  /// order of each person's children. Once, before children() is asked.
  void order_children(const std::vector<std::uint32_t>& page_order);

  /// No record: the link line is empty.
  static constexpr std::uint32_t kNone = 0;
  /// No record: the link line names an identifier no record of the file has.
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFF;
  /// The records the father, mother and spouse lines of a record name, or kNone or kUnknown.
  /// The first record of an identifier is the one its links reach.
  struct Family {
    std::uint32_t father, mother, spouse;
  };
  /// Whether a family member is a record of the file.
  static bool is_record(std::uint32_t r) { return r != kNone && r != kUnknown; }
  /// Record n's father, mother and spouse.
  const Family& family(std::size_t n) const { return family_[n - 1]; }
  /// Record n's children: the records whose father or mother line names it, in page order.
  std::span<const std::uint32_t> children(std::size_t n) const {
    return {children_.data() + child_start_[n - 1], child_start_[n] - child_start_[n - 1]};
  }
  /// Writes the anchor record n is linked to by: its identifier when usable and the first of
  /// that identifier, otherwise "r" and the record number.
  template <class Out>
  void put_anchor(Out& out, std::size_t n) const {
    const std::uint8_t f = texts_[n - 1].fallback;
    if (f == 0) {
      out.put(id(n));
      return;
    }
    out.put('r');
    out.put_number(static_cast<long long>(n));
    for (std::uint8_t k = 1; k < f; ++k) out.put('_');
  }
  /// Writes the anchor as put_anchor() does at `out`, with room for copy_padded() to spare;
  /// returns its end.
  char* put_anchor(char* out, std::size_t n) const {
    const std::uint8_t f = texts_[n - 1].fallback;
    if (f == 0) return copy_padded(out, id(n));
    *out++ = 'r';
    out = std::to_chars(out, out + 20, n).ptr;
    for (std::uint8_t k = 1; k < f; ++k) *out++ = '_';
    return out;
  }
  /// Record n's full name, as full_name() writes it, with 15 readable bytes behind it.
  std::string_view name(std::size_t n) const {
    const Text& t = texts_[n - 1];
    return {text_.data() + t.begin + t.id_size, t.name_size};
  }
  /// The anchor as put_anchor() writes it.
  std::string anchor(std::size_t n) const;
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
    const Text& t = texts_[n - 1];
    return {text_.data() + t.begin, t.id_size};
  }
  class LinkNumbers;
  void index_identifiers(std::size_t in_table);
  // Resolves every record's link lines from the records.
  void resolve_read_anew(const RecordTable& table);
  // Resolves every record's link lines from `links`, reading anew only those it did not keep.
  void resolve(const RecordTable& table, const LinkNumbers& links);
  std::uint32_t find(std::string_view id, std::size_t hash) const;

  // Each record's identifier and full name, one record after another: a copy far smaller than
  // the file for the lookups at random, where a relative's anchor and name are one read away.
  // Measured on a million people: with identifiers, names and where each begins in four tables,
  // the page took 0.2 s longer.
  struct Text {
    std::uint32_t begin;     // of the identifier in text_; the name follows it
    std::uint8_t id_size;    // an identifier's shown text is at most 49 bytes
    std::uint8_t name_size;  // at most kMaxName
    std::uint8_t
        fallback;  // 0 when the anchor is the identifier, else 1 + how many '_' follow "r<n>"
  };
  HugeArray<char> text_;
  HugeArray<Text> texts_;
  // Open addressing over the identifiers: a record number and, above it, the high half of its
  // identifier's hash; 0 for empty. Measured on a million people: without the hash, half the
  // lookups compared an identifier that was not theirs, each a read at random (0.05 s).
  HugeArray<std::uint64_t> slots_;
  // The identifiers of the usual form, which the hash table then does not hold. Measured on a
  // million people: the link tables 0.59 s to 0.41 s (clock times in the program).
  NumberedIds numbered_;
  static std::uint64_t slot_of(std::size_t hash, std::size_t n) {
    return (static_cast<std::uint64_t>(hash) >> 32 << 32) | n;
  }
  static std::uint32_t record_of(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }
  static bool same_tag(std::uint64_t slot, std::size_t hash) {
    return (slot >> 32) == (static_cast<std::uint64_t>(hash) >> 32);
  }
  // The first record in the hash's slots whose tag is the hash's, or kNone.
  std::uint32_t candidate(std::size_t hash) const;
  HugeArray<Family> family_;
  HugeArray<std::uint32_t> child_start_, children_;
};

}  // namespace genlist

#endif  // GENLIST_FAMILY_LINKS_H
