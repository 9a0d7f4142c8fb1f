// The individual record table: every record read from the data file, field by field, for the
// whole run. Filled by the reader, cleaned in place and read by the listing writer.
#ifndef GENLIST_RECORD_TABLE_H
#define GENLIST_RECORD_TABLE_H

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace genlist {

/// The twenty fields of a record, in the order their lines stand in the data file.
enum class Field : std::uint8_t {
  idnum,
  firstname,
  middlename,
  surname,
  sex,
  birth_date,
  birth_place,
  birth_note,
  death_date,
  death_place,
  death_note,
  burial_place,
  burial_note,
  education,
  occupation,
  religon,
  gen_note,
  t_father,
  t_mother,
  t_spouce,
};

/// Number of fields in a record.
inline constexpr std::size_t kFieldCount = 20;

/// How one field is laid out and read.
struct FieldInfo {
  std::string_view name;   ///< the field table's name
  std::string_view label;  ///< what diagnostics call the field
  std::size_t width;       ///< bytes in one slot
  std::size_t limit;       ///< read limit: a slot holds at most limit - 1 bytes of its line
};

/// Layout of every field, indexed by Field.
inline constexpr std::array<FieldInfo, kFieldCount> kFields{{
    {"idnum", "identifier", 99, 54},
    {"firstname", "first name", 99, 54},
    {"middlename", "middle name", 99, 54},
    {"surname", "surname", 99, 54},
    {"sex", "sex", 99, 54},
    {"birth_date", "birth date", 99, 54},
    {"birth_place", "birth place", 99, 94},
    {"birth_note", "birth note", 154, 154},
    {"death_date", "death date", 99, 54},
    {"death_place", "death place", 99, 94},
    {"death_note", "death note", 154, 154},
    {"burial_place", "burial place", 99, 94},
    {"burial_note", "burial note", 154, 154},
    {"education", "education", 99, 94},
    {"occupation", "occupation", 99, 94},
    {"religon", "religion", 99, 94},
    {"gen_note", "general note", 154, 154},
    {"t_father", "father", 99, 20},
    {"t_mother", "mother", 99, 20},
    {"t_spouce", "spouse", 99, 20},
}};

/// The layout entry of a field.
constexpr const FieldInfo& info(Field f) {
  return kFields[static_cast<std::size_t>(f)];
}

/// All records of a run, numbered from 1.
///
/// A slot is conceptually a fixed-width cell that starts as all zero bytes and into which the
/// reader stores one line read. The table keeps the data file's bytes (a read-only mapping or a
/// buffer) and, per record, where its lines begin and the sizes of its shown slots: a slot's
/// stored bytes are found again by the same bounded line reads, so a record costs little more
/// than its lines in the file. A rewrite of a record's shown slots (the clean-up) is kept as the
/// rewrite and the number of times it was made, and applied whenever the slots are looked at:
/// what a reader of the table sees is the same as if the cells had been rewritten in place.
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

  /// Where the slots of one record are stored.
  struct Record {
    std::array<const char*, kFieldCount> data{};  ///< first stored byte of each slot
    std::array<std::size_t, kFieldCount> size{};  ///< stored bytes of each slot
    /// The stored bytes of one slot.
    std::string_view operator[](Field f) const {
      const auto i = static_cast<std::size_t>(f);
      return {data[i], size[i]};
    }
  };
  /// Adds record num_of_entries() + 1, whose identifier line begins at `at` in the source. Its
  /// slots are the reads of the source from there: twenty field lines, or fewer when the source
  /// ends first (the rest stay empty). `read` holds the reads the reader made, so the shown
  /// slots can be found again without reading their lines anew.
  void add_record(const char* at, const Record& read);
  /// add_record() for a record whose twenty lines were all read whole, one after another.
  void add_whole_record(const char* at, const Record& read) {
    ShownPlace place;
    for (std::size_t k = 0; k < kShown.size(); ++k) {
      place.size[k] = static_cast<std::uint8_t>(read.size[static_cast<std::size_t>(kShown[k])]);
    }
    // Eight whole lines of at most 153 bytes lie before the death date: well within 16 bits.
    place.death_at =
        static_cast<std::uint16_t>(read.data[static_cast<std::size_t>(Field::death_date)] - at);
    place.rewrites = 0;
    records_.push_back(at);
    places_.push_back(place);
  }

  /// The fields the page shows, in the order their lines stand in a record.
  static constexpr std::array<Field, 7> kShown{
      Field::idnum, Field::firstname,  Field::middlename, Field::surname,
      Field::sex,   Field::birth_date, Field::death_date};
  /// The place of a shown field in kShown.
  static constexpr std::size_t shown_index(Field f) {
    return f < Field::birth_place ? static_cast<std::size_t>(f) : 6;
  }
  /// Where the seven shown slots of one record are, in the order of kShown.
  struct Shown {
    std::array<const char*, 7> data;  ///< first stored byte of each slot
    std::array<std::size_t, 7> size;  ///< stored bytes of each slot
    /// The stored bytes of one shown slot.
    std::string_view operator[](Field f) const {
      const std::size_t k = shown_index(f);
      return {data[k], size[k]};
    }
  };
  /// Room for the shown slots of one rewritten record.
  struct ShownBuffer {
    static constexpr std::size_t kStride = 128;  ///< a slot's bytes and its slack
    char bytes[7][kStride];
  };
  /// Bytes that may be read past any slot shown_fields() hands out, and that a rewrite may write
  /// past the bytes it makes.
  static constexpr std::size_t kSlack = 64;

  /// Makes a shown slot's new bytes in `out` from its current `size` bytes at `data`; returns
  /// how many it made, at most `size`. `padded` says that kSlack bytes past `data + size` may be
  /// read. It may write up to kSlack bytes past what it makes.
  using ShownRewrite = std::size_t (*)(Field f, const char* data, std::size_t size, bool padded,
                                       char* out);
  /// Rewrites the seven shown slots of record n with `rewrite`, which must be the same for every
  /// record of the table.
  void rewrite_shown(std::size_t n, ShownRewrite rewrite);

  /// The shown slots of record n as they are now (all empty outside 1..num_of_entries()); they
  /// may lie in `buffer`, and each is followed by kSlack readable bytes. Reads nothing past the
  /// death date line.
  Shown shown_fields(std::size_t n, ShownBuffer& buffer) const;

  /// The stored bytes of slot n of a field table; the slot's remaining bytes are zero. Record
  /// numbers outside 1..num_of_entries() give an empty (all-zero) slot.
  std::string slot(Field f, std::size_t n) const;
  /// The whole slot, all info(f).width bytes, as the fixed-width cell would hold them.
  std::string slot_bytes(Field f, std::size_t n) const;

  /// Asks for record n's shown lines to be brought into the cache ahead of use; the listing
  /// visits records in order, and their lines are scattered through a large file.
  void prefetch_shown(std::size_t n) const {
    if (n == 0 || n > records_.size()) return;
    const char* at = records_[n - 1];
    __builtin_prefetch(at);
    __builtin_prefetch(at + 64);
    __builtin_prefetch(at + 128);
    const std::uint16_t death = places_[n - 1].death_at;
    if (death != kIrregular) __builtin_prefetch(at + death);
  }
  /// True when `size` bytes from `p` lie inside the data file's bytes.
  bool in_source(const char* p, std::size_t size) const {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    const auto begin = reinterpret_cast<std::uintptr_t>(source_.data());
    return at >= begin && at - begin <= source_.size() && source_.size() - (at - begin) >= size;
  }

 private:
  // Where a record's shown slots are, as the reader found them: their sizes, and the death date
  // line's offset from the record's start (kIrregular when the slots must be read anew); and
  // how many times they were rewritten since.
  struct ShownPlace {
    std::array<std::uint8_t, 7> size;
    std::uint16_t death_at;
    std::uint8_t rewrites;
  };
  static constexpr std::uint16_t kIrregular = 0xFFFF;

  Record read_fields(std::size_t n, std::size_t count) const;
  // The shown slots as the reader stored them, before any rewrite.
  Shown stored_shown(std::size_t n) const;

  std::string_view source_;
  std::shared_ptr<const void> owner_;
  std::vector<const char*> records_;  // each record's identifier line
  std::vector<ShownPlace> places_;
  ShownRewrite rewrite_ = nullptr;
};

}  // namespace genlist

#endif  // GENLIST_RECORD_TABLE_H
