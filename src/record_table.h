// The individual record table: every record read from the data file, field by field, for the
// whole run. Filled by the reader, cleaned in place and read by the listing writer.
#ifndef GENLIST_RECORD_TABLE_H
#define GENLIST_RECORD_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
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
/// reader stores one line read. Only the stored bytes are kept (the rest of a slot is zero by
/// construction), packed record by record in large blocks, so a record costs about the size of
/// its lines in the file and the table grows with the file.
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

  /// Starts record num_of_entries() + 1 with every slot empty (all zero).
  void begin_record();
  /// Stores a line read into a slot of the last record. Fields of a record are stored in file
  /// order, each at most once, with at most limit - 1 bytes.
  void store(Field f, std::string_view bytes);

  /// The stored bytes of slot n of a field table; the slot's remaining bytes are zero. Record
  /// numbers outside 1..num_of_entries() give an empty (all-zero) slot.
  std::string_view slot(Field f, std::size_t n) const;
  /// Writable stored bytes of slot n (same extent as slot()), for in-place clean-up.
  char* mutable_slot(Field f, std::size_t n, std::size_t& size);
  /// The whole slot, all info(f).width bytes, as the fixed-width cell would hold them.
  std::string slot_bytes(Field f, std::size_t n) const;

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  char* record_base(std::size_t n) const;

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t block_used_ = kBlockSize;
  // Where each record begins, as block index * kBlockSize + offset. A record is laid out as
  // kFieldCount length bytes followed by the stored bytes of its fields in file order.
  std::vector<std::uint64_t> records_;
  std::size_t next_field_ = kFieldCount;
};

}  // namespace genlist

#endif  // GENLIST_RECORD_TABLE_H
