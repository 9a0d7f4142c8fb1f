// The record table: every record of the data file, for the whole run, each read back through
// lines(): the one way genlist reads a record's fields once they are stored. Filled by the reader,
// then only read.
#ifndef GENLIST_RECORD_TABLE_H
#define GENLIST_RECORD_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/kvr_format.h"
#include "genlist/record_lines.h"

namespace genlist {

/// All records of a run, numbered from 0 in file order (messages and anchors count from 1).
///
/// The table keeps the data file's bytes (a read-only mapping or a buffer) and, per record,
/// where its lines begin and the sizes of its shown lines, about 18 bytes a record. lines()
/// finds what is asked for from those where it can (the shown lines where their sizes put
/// them, the places behind their dates, the later lines by their line feeds) and reads the
/// record anew with the bounded reads otherwise; both ways give the same bytes.
class RecordTable {
 public:
  RecordTable();
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;
  RecordTable(RecordTable&&) noexcept;
  RecordTable& operator=(RecordTable&&) noexcept;
  ~RecordTable();

  /// Number of records stored.
  std::size_t size() const { return records_.size(); }

  /// The bytes records are read from; they must outlive the table unless `owner` keeps them.
  void set_source(std::string_view bytes, std::shared_ptr<const void> owner = nullptr);
  /// Adds the next record with what its reads stored (its identifier line among the source's
  /// bytes); `whole_lines` says that all twenty lines were read whole, one after another. For the
  /// reader only.
  void add(const RecordLines& read, bool whole_lines) {
    Place place;
    for (std::size_t k = 0; k < kShownCount; ++k) {
      place.size[k] = static_cast<std::uint8_t>(read.stored(kShown[k]).size());
    }
    place.may_hold_zero = read.may_hold_zero;
    const char* at = read.line[0].data();
    const std::string_view death = read.stored(KvrLine::kDeathDate);
    // Eight whole lines of at most 153 bytes lie before the death date: well within 16 bits.
    place.death_at = whole_lines || in_place(read)
                         ? static_cast<std::uint16_t>(death.empty() ? 0 : death.data() - at)
                         : kIrregular;
    records_.push_back(at);
    places_.push_back(place);
  }

  /// Record n's lines: at least those of `wanted`, the others empty unless they came along;
  /// nothing for n past the last record.
  RecordLines lines(std::size_t n, LineSet wanted = kShownLines) const {
    if (n >= records_.size()) return {};
    if (wanted.within(kShownLines)) return shown_lines(n);
    return more_lines(n, wanted);
  }
  /// The stored bytes of record n's line `f`.
  std::string_view stored(std::size_t n, KvrLine f) const {
    // The view is of the data file's bytes, which the lines only point to.
    // cppcheck-suppress returnDanglingLifetime
    return lines(n, {f}).stored(f);
  }
  /// The text record n's line `f` shows.
  std::string_view shown(std::size_t n, KvrLine f) const {
    // cppcheck-suppress returnDanglingLifetime
    return lines(n, {f}).shown(f);
  }

  /// Every byte record n's lines may lie in: from its identifier line to the next record's (to
  /// the end of the data for the last).
  std::string_view record_bytes(std::size_t n) const {
    if (n >= records_.size()) return {};
    const char* end = n + 1 < records_.size() ? records_[n + 1] : source_.data() + source_.size();
    return {records_[n], static_cast<std::size_t>(end - records_[n])};
  }
  /// Asks the processor to fetch where record n's lines lie, ahead of a visit out of order.
  void prefetch_index(std::size_t n) const {
    if (n >= records_.size()) return;
    __builtin_prefetch(records_.data() + n);
    __builtin_prefetch(places_.data() + n);
  }

 private:
  // The shown lines in the order they stand in a record, and each line's place among them.
  static constexpr std::size_t kShownCount = 7;
  static constexpr std::array<KvrLine, kShownCount> kShown = {
      KvrLine::kId,  KvrLine::kFirstName, KvrLine::kMiddleName, KvrLine::kSurname,
      KvrLine::kSex, KvrLine::kBirthDate, KvrLine::kDeathDate};

  // Where a record's shown lines are, as the reader found them: their sizes, and the death
  // date line's offset from the record's start; kIrregular when a line of the record was cut,
  // so that its lines do not follow each other and are found by reading them anew. Text
  // without zero bytes, the usual case, is shown without searching it for one
  // (docs/performance.md, "Measurements behind the code").
  struct Place {
    std::array<std::uint8_t, kShownCount> size;
    bool may_hold_zero;
    std::uint16_t death_at;
  };
  static constexpr std::uint16_t kIrregular = 0xFFFF;

  // Whether the first six shown lines follow each other from the identifier line and the death
  // date lies within reach of a Place, as they do unless a line of the record was cut.
  static bool in_place(const RecordLines& read);
  RecordLines shown_lines(std::size_t n) const {
    RecordLines r;
    shown_lines(n, r);
    return r;
  }
  void shown_lines(std::size_t n, RecordLines& r) const {
    const Place& place = places_[n];
    if (place.death_at == kIrregular) {
      read_anew(n, KvrLine::kDeathDate, r);
      return;
    }
    // The first six shown lines follow each other; the death date comes after two more lines.
    const char* at = records_[n];
    const auto& sizes = place.size;
    r.line[0] = {at, sizes[0]};
    const char* p = at + sizes[0];
    for (std::size_t k = 1; k + 1 < kShownCount; ++k) {
      r.line[k] = {p, sizes[k]};
      p += sizes[k];
    }
    r.line[static_cast<std::size_t>(KvrLine::kDeathDate)] = {at + place.death_at, sizes[6]};
    r.may_hold_zero = place.may_hold_zero;
  }
  RecordLines more_lines(std::size_t n, LineSet wanted) const;
  // Fills `r` with record n's lines found from where the shown ones lie; false when one of them
  // cannot be found so.
  bool lines_behind(std::size_t n, LineSet wanted, RecordLines& r) const;
  // Record n's lines up to `last`, read anew with the bounded reads.
  RecordLines read_anew(std::size_t n, KvrLine last) const;
  void read_anew(std::size_t n, KvrLine last, RecordLines& r) const;

  std::string_view source_;
  std::shared_ptr<const void> owner_;
  std::vector<const char*> records_;  // each record's identifier line
  std::vector<Place> places_;
};

}  // namespace genlist

#endif  // GENLIST_RECORD_TABLE_H
