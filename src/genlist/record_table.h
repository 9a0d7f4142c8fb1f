// The individual record table: every record read from the data file, field by field, for the
// whole run. Filled by the reader, then only read.
#ifndef GENLIST_RECORD_TABLE_H
#define GENLIST_RECORD_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kvr_format.h"
#include "genlist/page_charset.h"

namespace genlist {

/// Number of fields the page shows.
inline constexpr std::size_t kShownCount = 7;
/// Marks a field the page does not show.
inline constexpr std::uint8_t kNotShown = 0xFF;

/// Each line's place among the shown fields, or kNotShown, indexed by KvrLine.
inline constexpr std::array<std::uint8_t, kKvrLineCount> kShownPlace = [] {
  std::array<std::uint8_t, kKvrLineCount> place{};
  std::uint8_t next = 0;
  for (std::size_t f = 0; f < kKvrLineCount; ++f)
    place[f] = kKvrLines[f].shown ? next++ : kNotShown;
  return place;
}();

/// The place of a line among the shown fields, or kNotShown.
constexpr std::uint8_t shown_place(KvrLine f) {
  return kShownPlace[static_cast<std::size_t>(f)];
}

/// Bytes in one slot of the fixed-width cells the record table stands for: 99, or the read limit
/// of the longer lines.
constexpr std::size_t slot_width(KvrLine f) {
  return format(f).limit > 99 ? format(f).limit : 99;
}

/// The shown fields, in the order their lines stand in a record.
inline constexpr std::array<KvrLine, kShownCount> kShown = [] {
  std::array<KvrLine, kShownCount> shown{};
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    if (kShownPlace[f] != kNotShown) shown[kShownPlace[f]] = static_cast<KvrLine>(f);
  }
  return shown;
}();

/// The bytes of `text` before its first `c`, or all of it: with a zero byte, a slot's text as
/// "%s" shows it.
inline std::string_view before_first(std::string_view text, char c) {
  if (text.empty()) return text;  // an empty view may have no bytes behind it at all
  const void* at = std::memchr(text.data(), c, text.size());
  return at == nullptr
             ? text
             : text.substr(0, static_cast<std::size_t>(static_cast<const char*>(at) - text.data()));
}

/// What the bounded reads of one record stored, its twenty fields and then its end line: views
/// into the data file's bytes, empty for a read that found no input left.
using StoredRecord = std::array<std::string_view, kKvrLineCount + 1>;

/// The stored bytes of a record's seven shown slots, in the order of kShown.
struct StoredShown {
  std::array<std::string_view, kShownCount> slot;
  bool may_hold_zero = true;  ///< false when no slot holds a zero byte
  /// The stored bytes of one shown field.
  std::string_view operator[](KvrLine f) const { return slot[shown_place(f)]; }
};

/// All records of a run, numbered from 1; filled by the reader, then never changed.
///
/// A slot is conceptually a fixed-width cell that starts as all zero bytes and into which the
/// reader stores one line read. The table keeps the data file's bytes (a read-only mapping or a
/// buffer) and, per record, where its lines begin and the sizes of its shown slots, about 18
/// bytes a record: the shown slots are found from those, and the others by the same bounded
/// reads from the record's start, so a record costs little more than its lines in the file.
class RecordTable {
 public:
  RecordTable();
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;
  RecordTable(RecordTable&&) noexcept;
  RecordTable& operator=(RecordTable&&) noexcept;
  ~RecordTable();

  /// Number of records stored; records 1 to num_of_entries() are valid.
  std::size_t num_of_entries() const { return records_.size(); }

  /// The bytes records are read from; they must outlive the table unless `owner` keeps them.
  void set_source(std::string_view bytes, std::shared_ptr<const void> owner = nullptr);
  /// Adds record num_of_entries() + 1 with what its reads stored; its identifier line begins
  /// at `at` in the source. `may_hold_zero` is false when the reader found no zero byte in
  /// the shown slots; `whole_lines` says that all twenty lines were read whole, one after
  /// another, so the shown slots lie where their sizes put them. For the reader only.
  void add_record(const char* at, const StoredRecord& read, bool may_hold_zero, bool whole_lines) {
    Place place;
    for (std::size_t k = 0; k < kShownCount; ++k) {
      place.size[k] = static_cast<std::uint8_t>(read[static_cast<std::size_t>(kShown[k])].size());
    }
    place.may_hold_zero = may_hold_zero;
    const std::string_view death = read[static_cast<std::size_t>(KvrLine::kDeathDate)];
    // Eight whole lines of at most 153 bytes lie before the death date: well within 16 bits.
    place.death_at = whole_lines || in_place(at, read)
                         ? static_cast<std::uint16_t>(death.empty() ? 0 : death.data() - at)
                         : kIrregular;
    records_.push_back(at);
    places_.push_back(place);
    // Judged while the record's bytes are still in the cache.
    charset_.add(shown(records_.size()));
  }

  /// The stored bytes of record n's shown slots (all empty outside 1..num_of_entries()).
  StoredShown shown(std::size_t n) const {
    if (n == 0 || n > records_.size()) return {};
    const Place& place = places_[n - 1];
    if (place.death_at == kIrregular) return shown_read_anew(n);
    // The first six shown lines follow each other; the death date comes after two more lines.
    // Built in one expression: a StoredShown made empty and then filled had its views cleared
    // first, record by record (see docs/performance.md).
    const char* at = records_[n - 1];
    const auto& size = place.size;
    const char* first = at + size[0];
    const char* middle = first + size[1];
    const char* sur = middle + size[2];
    const char* sex = sur + size[3];
    const char* birth = sex + size[4];
    return {{{{at, size[0]},
              {first, size[1]},
              {middle, size[2]},
              {sur, size[3]},
              {sex, size[4]},
              {birth, size[5]},
              {at + place.death_at, size[6]}}},
            place.may_hold_zero};
  }
  /// The character set of the records' page text.
  const PageCharset& page_charset() const { return charset_; }
  /// Asks the processor to fetch where record n's lines lie, ahead of a visit out of order.
  void prefetch_index(std::size_t n) const {
    if (n == 0 || n > records_.size()) return;
    __builtin_prefetch(records_.data() + n - 1);
    __builtin_prefetch(places_.data() + n - 1);
  }
  /// Asks the processor to fetch the first `bytes` of record n's lines, once prefetch_index(n)
  /// has had time to bring where they lie.
  void prefetch_lines(std::size_t n, std::size_t bytes) const {
    if (n == 0 || n > records_.size()) return;
    for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(records_[n - 1] + at);
  }
  /// The stored bytes of slot n of a field table; the slot's other bytes are zero. Record
  /// numbers outside 1..num_of_entries() give an empty (all-zero) slot.
  std::string_view stored(KvrLine f, std::size_t n) const;
  /// The stored bytes of the field whose line follows shown field `f`'s in record n, as
  /// stored_all() gives them: a place after its date, found without reading the record anew
  /// when the date's line was read whole.
  std::string_view stored_after(std::size_t n, KvrLine f) const;
  /// The stored bytes of all twenty slots of record n and its end line, read in one go.
  StoredRecord stored_all(std::size_t n) const;
  /// The whole slot, all slot_width(f) bytes, as the fixed-width cell holds them.
  std::string slot_bytes(KvrLine f, std::size_t n) const;

 private:
  // Where a record's shown slots are, as the reader found them: their sizes, and the death date
  // line's offset from the record's start; kIrregular when a line of the record was cut, so its
  // slots do not follow each other and are found by reading them anew.
  // Measured: text without zero bytes, the usual case, is shown without searching it for one,
  // which saves a seventh of the run's instructions (callgrind).
  struct Place {
    std::array<std::uint8_t, kShownCount> size;
    bool may_hold_zero;
    std::uint16_t death_at;
  };
  static constexpr std::uint16_t kIrregular = 0xFFFF;

  // Whether the first six shown slots follow each other from `at` and the death date lies
  // within reach of a Place, as they do unless a line of the record was cut.
  static bool in_place(const char* at, const StoredRecord& read);
  StoredRecord read_anew(std::size_t n, std::size_t count) const;
  StoredShown shown_read_anew(std::size_t n) const;

  std::string_view source_;
  std::shared_ptr<const void> owner_;
  std::vector<const char*> records_;  // each record's identifier line
  std::vector<Place> places_;
  PageCharset charset_;
};

}  // namespace genlist

#endif  // GENLIST_RECORD_TABLE_H
