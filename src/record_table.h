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
  void store(Field f, std::string_view bytes) {
    const auto index = static_cast<std::size_t>(f);
    assert(!records_.empty() && index >= next_field_ && bytes.size() < info(f).limit);
    Group& g = groups_[kGroupOf[index]];
    g.lengths[kPlaceInGroup[index]] = static_cast<char>(static_cast<unsigned char>(bytes.size()));
    if (!bytes.empty()) std::memcpy(g.write, bytes.data(), bytes.size());
    g.write += bytes.size();
#ifndef NDEBUG
    next_field_ = index + 1;
#endif
  }

  /// Where the slots of one record are stored.
  struct Record {
    std::array<char*, kFieldCount> data{};       ///< first stored byte of each slot
    std::array<std::size_t, kFieldCount> size{};  ///< stored bytes of each slot
  };
  /// The stored bytes of all slots of record n (all empty outside 1..num_of_entries()).
  Record record(std::size_t n);
  /// Like record(), but only the seven fields the page shows (identifier, names, sex, dates)
  /// are filled in; it touches nothing else.
  Record shown_fields(std::size_t n);

  /// The stored bytes of slot n of a field table; the slot's remaining bytes are zero. Record
  /// numbers outside 1..num_of_entries() give an empty (all-zero) slot.
  std::string_view slot(Field f, std::size_t n) const;
  /// The whole slot, all info(f).width bytes, as the fixed-width cell would hold them.
  std::string slot_bytes(Field f, std::size_t n) const;

  /// Bytes that may be read or written past the end of a stored slot without leaving the
  /// table's memory (for whole-word processing of short slots).
  static constexpr std::size_t kSlack = 64;

 private:
  struct BlockFree {
    void operator()(char* p) const;
  };
  using Block = std::unique_ptr<char[], BlockFree>;

  // The fields the page shows are kept apart from the others, so that the listing pass streams
  // through a small part of the table. Within a group, a record is its fields' length bytes
  // followed by their stored bytes in file order.
  struct Group {
    std::vector<Block> blocks;
    char* write = nullptr;  // where the next stored byte goes
    char* end = nullptr;    // end of the current block, less the slack
    char* lengths = nullptr;  // the last record's length bytes
    std::size_t fields = 0;
    std::size_t max_record = 0;
  };
  static constexpr std::size_t kBlockSize = std::size_t{4} << 20;
  static constexpr std::size_t kShownGroup = 0;
  static constexpr std::array<std::uint8_t, kFieldCount> kGroupOf{0, 0, 0, 0, 0, 0, 1, 1, 0, 1,
                                                                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  static constexpr std::array<std::uint8_t, kFieldCount> kPlaceInGroup{
      0, 1, 2, 3, 4, 5, 0, 1, 6, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

  static void start(Group& g);
  const char* base(std::size_t group, std::size_t n) const;
  void locate(std::size_t group, std::size_t n, Record& r) const;

  std::array<Group, 2> groups_;
  // Where each record begins in each group, as block index * kBlockSize + offset.
  std::vector<std::array<std::uint64_t, 2>> records_;
  std::size_t next_field_ = 0;
};

}  // namespace genlist

#endif  // GENLIST_RECORD_TABLE_H
