// Reading the individual data file into the record table.
#ifndef GENLIST_READER_H
#define GENLIST_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/line_reader.h"
#include "genlist/record_lines.h"
#include "genlist/record_table.h"

namespace genlist {

/// The data file's fixed name, in the current working directory.
inline constexpr std::string_view kInputName = "idata.kvr";

/// What the records after the first are expected to repeat of it: its start and end lines
/// (without their line feeds) and the first four bytes of each of its field lines.
struct RecordLayout {
  std::string start;                                ///< the start line
  std::string end;                                  ///< the end line
  std::array<std::uint32_t, kKvrLineCount> prefix;  ///< each field line's first four bytes
};

/// The data file's records, one at a time, as bounded reads take them: each echoed on the
/// console, with a warning for every cut line, for records out of the first one's step and for
/// input that ends early. Records another reader took (whole, in step, already echoed) are
/// counted in between with took().
class RecordReader {
 public:
  /// Reads `bytes`, looking about `lookahead` bytes ahead of its reads for line ends.
  RecordReader(std::string_view bytes, Writer& console, Diagnostics& diag,
               std::size_t lookahead = std::size_t{16} << 10);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;
  ~RecordReader();

  /// What read() found: a record, a record at the end of the input, or the end of the data.
  enum class Step { kRecord, kLastRecord, kEnd };
  /// Reads the record at position() into `r`, echoes it and warns about it.
  Step read(RecordLines& r);
  /// Whether the last record read had all twenty lines and its end line read whole, one after
  /// another.
  bool whole_lines() const { return whole_lines_; }
  /// Counts a record taken elsewhere, 22 lines in all, none cut and all in step, whose last
  /// line ends before `next`: its start line stored the bytes of `start` that `mask` keeps
  /// (those of a word's first bytes, at most eight), as they stand in memory.
  void took(std::uint64_t start, std::uint64_t mask, std::size_t next) {
    // Eight bytes of the buffer: the stored ones, the zero behind them, the earlier lines' rest.
    std::uint64_t kept;
    std::memcpy(&kept, start_r_, sizeof kept);
    kept = (start & mask) | (kept & ~(mask | (mask << 8)));
    std::memcpy(start_r_, &kept, sizeof kept);
    if (mask == ~std::uint64_t{0}) start_r_[8] = '\0';
    ++records_;
    if (in_) lines_ = in_->line();
    lines_ += kKvrLineCount + 2;
    pos_ = next;
    in_.reset();
  }
  /// Where the next record's start line begins, from the start of the bytes.
  std::size_t position() const {
    return in_ ? static_cast<std::size_t>(in_->position() - bytes_.data()) : pos_;
  }
  /// The first record's layout, once it was read with all its fields; else null.
  const RecordLayout* layout() const;
  /// Number of records so far.
  std::size_t records() const { return records_; }
  /// Number of the last line read, counted from 1: the end-of-data line once read() found it.
  std::uint64_t line() const { return in_ ? in_->line() : lines_; }
  /// The warnings' summary and the report of the count; once, after the last record.
  void finish();

 private:
  class StepCheck;
  std::string_view bytes_;
  Writer& console_;
  Diagnostics& diag_;
  std::size_t lookahead_;
  std::size_t pos_ = 0;
  std::uint64_t lines_ = 0;
  std::size_t records_ = 0;
  bool whole_lines_ = false;
  // Start lines share one buffer for the whole file: a shorter line overwrites only what it
  // stores, and the end-of-data test looks at its byte whatever line put it there.
  char start_r_[kKvrMarkLimit] = {};
  std::optional<LineReader> in_;
  std::unique_ptr<StepCheck> step_;
};

/// The message that says the data file is open, and an empty line.
void report_opened(Writer& console);

/// What follows the records: the bytes after the end-of-data line, and the number of their first
/// line in the file.
struct AfterRecords {
  std::string_view bytes;        ///< empty when the input ended without the end-of-data line
  std::uint64_t first_line = 0;  ///< the line after the end-of-data line
};

/// Reads the records of a data file's `bytes` into `table` as read_data() does, less the message
/// that says the file is open, which its caller has given; returns what follows them.
AfterRecords read_records(std::string_view bytes, RecordTable& table, Writer& console,
                          Diagnostics& diag);

/// Reads the bytes of a data file into `table` (which refers to them, so they must outlive it),
/// after the message that says the file is open, echoing each record and the count on
/// `console`. Problems in the data are warned about on `diag`; the read itself cannot fail.
void read_data(std::string_view bytes, RecordTable& table, Writer& console, Diagnostics& diag);

}  // namespace genlist

#endif  // GENLIST_READER_H
