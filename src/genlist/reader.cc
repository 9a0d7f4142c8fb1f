// The reader: the data file's records into the record table, echoed on the console, with
// warnings for lines that are cut or out of step.
#include "genlist/reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/diagnostics.h"
#include "common/kvr_format.h"
#include "common/writer.h"
#include "genlist/line_reader.h"
#include "genlist/record_table.h"

namespace genlist {

namespace {

// A read with limit L keeps L - 1 characters of a line; only a longer line loses any.
void warn_cut(Diagnostics& diag, std::uint64_t line, std::string_view what, std::size_t limit,
              std::uint64_t dropped) {
  diag.warning(
      at_line(kInputName, line) + std::string(what) + " line is longer than " +
      std::to_string(limit - 1) + " characters; its last " +
      (dropped == 1 ? std::string("character is") : std::to_string(dropped) + " characters are") +
      " dropped");
}

// A start line read into its buffer: the stored bytes and a zero byte behind them; the bytes
// after those keep what earlier lines left.
void keep_line(char (&buffer)[kKvrMarkLimit], std::string_view stored) {
  for (std::size_t i = 0; i < stored.size(); ++i) buffer[i] = stored[i];
  buffer[stored.size()] = '\0';
}

// The read limits of a record's field lines and its end line, in file order.
constexpr std::array<std::uint8_t, kKvrLineCount + 1> kRecordLimits = [] {
  std::array<std::uint8_t, kKvrLineCount + 1> limits{};
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    limits[f] = static_cast<std::uint8_t>(kKvrLines[f].limit);
  }
  limits[kKvrLineCount] = kKvrMarkLimit;
  return limits;
}();

// The lines of a record as the reads store them: the twenty value lines and the end line.
using Lines = std::array<std::string_view, kKvrLineCount + 1>;

// True unless the bytes from the first stored slot to the end of the death date's are known to
// hold no zero byte; one search there spares a search in each shown slot.
bool may_hold_zero(const Lines& fields, std::size_t fields_read) {
  constexpr auto kLastShown = static_cast<std::size_t>(KvrLine::kDeathDate);
  if (fields_read <= kLastShown) return true;
  // The reads' views lie in one buffer, in the order of their lines, unless a read found no
  // input left.
  const char* from = fields.front().data();
  const char* to = fields[kLastShown].data() + fields[kLastShown].size();
  if (from == nullptr || to < from) return true;
  return std::memchr(from, '\0', static_cast<std::size_t>(to - from)) != nullptr;
}

}  // namespace

// Watches for records that have fallen out of step with the file's 22-line blocks: a missing
// or extra line moves every later line, so the start lines, end lines and field prefixes that
// follow no longer match those of the first record. Warns once, at the first line that differs,
// and at the end says how many records differ.
class RecordReader::StepCheck {
 public:
  // Record `record` (numbered from 0, as the table numbers them), whose start line `start` was
  // line `start_line` of the file, with the first `fields_read` of its fields and its end line
  // (empty when the input ended first).
  void check(std::size_t record, std::uint64_t start_line, std::string_view start,
             const Lines& fields, std::size_t fields_read, std::string_view end,
             Diagnostics& diag) {
    start = line_text(start);
    end = line_text(end);
    if (record == 0) {
      start_ = start;
      end_ = end;
      fields_read_ = fields_read;
      for (std::size_t f = 0; f < fields_read; ++f) prefixes_[f] = prefix(fields[f]);
      complete_ = fields_read == kKvrLineCount;
      layout_ = {start_, end_, prefixes_};
      return;
    }
    if (!in_step(start, fields, fields_read, end))
      describe(record, start_line, start, fields, fields_read, end, diag);
  }
  // The first record's layout, when it had all its fields.
  const RecordLayout* layout() const { return complete_ ? &layout_ : nullptr; }
  // Says how many records differ, if any.
  void finish(Diagnostics& diag) const {
    if (differing_ == 0) return;
    diag.warning(std::string(kInputName) + ": " + std::to_string(differing_) +
                 (differing_ == 1 ? " record differs" : " records differ") +
                 " from the first record's layout (start line, end line or line prefixes)");
  }

 private:
  // The usual whole record is checked apart from describe(), without calls, which took fewer
  // instructions than the general comparison (docs/performance.md, "Measurements behind the
  // code"). True when the record certainly agrees with the first; false sends it to describe().
  bool in_step(std::string_view start, const Lines& fields, std::size_t fields_read,
               std::string_view end) const {
    if (fields_read != kKvrLineCount || fields_read_ != kKvrLineCount || !same(start, start_) ||
        !same(end, end_)) {
      return false;
    }
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      if (fields[f].size() <= 4) return false;
      Prefix p;
      std::memcpy(&p, fields[f].data(), sizeof p);
      if (p != prefixes_[f]) return false;
    }
    return true;
  }
  // Start and end lines keep at most eight bytes: compared in place rather than by a call.
  static bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  __attribute__((noinline)) void describe(std::size_t record, std::uint64_t start_line,
                                          std::string_view start, const Lines& fields,
                                          std::size_t fields_read, std::string_view end,
                                          Diagnostics& diag) {
    std::string what;
    std::uint64_t line = 0;
    if (start != start_) {
      what = "start line is " + quoted(start) + " where the first record has " + quoted(start_);
      line = start_line;
    } else {
      const std::size_t common = std::min(fields_read, fields_read_);
      std::size_t f = 0;
      while (f < common && prefix(fields[f]) == prefixes_[f]) ++f;
      if (f < common) {
        what = "line starts " + quoted(as_bytes(prefix(fields[f]))) +
               " where the first record has " + quoted(as_bytes(prefixes_[f]));
        line = start_line + 1 + f;
      } else if (fields_read == kKvrLineCount && fields_read_ == kKvrLineCount && !end.empty() &&
                 !end_.empty() && end != end_) {
        what = "end line is " + quoted(end) + " where the first record has " + quoted(end_);
        line = start_line + 1 + kKvrLineCount;
      } else {
        return;
      }
    }
    if (++differing_ == 1) {
      // Messages count records from 1.
      diag.warning(at_line(kInputName, line) + "record " + std::to_string(record + 1) + ": " +
                   what + "; a line may be missing or extra above");
    }
  }

  using Prefix = std::uint32_t;
  // A field line's first four bytes, where the line feed or the end of a shorter line counts
  // as a blank, so "MN:" and "MN: " agree. A stored line feed can only be the last byte, so a
  // slot of five bytes or more has four bytes of its line first.
  static Prefix prefix(std::string_view stored) {
    Prefix p;
    if (stored.size() > 4) {
      std::memcpy(&p, stored.data(), 4);
      return p;
    }
    char bytes[4] = {' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < stored.size() && stored[i] != '\n'; ++i) bytes[i] = stored[i];
    std::memcpy(&p, bytes, 4);
    return p;
  }
  static std::string_view as_bytes(const Prefix& p) {
    return {reinterpret_cast<const char*>(&p), sizeof p};
  }
  static std::string_view line_text(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    return line;
  }

  std::string start_, end_;
  std::size_t fields_read_ = 0;
  std::array<Prefix, kKvrLineCount> prefixes_{};
  std::uint64_t differing_ = 0;
  bool complete_ = false;
  RecordLayout layout_;
};

RecordReader::RecordReader(std::string_view bytes, Writer& console, Diagnostics& diag,
                           std::size_t lookahead)
    : bytes_(bytes),
      console_(console),
      diag_(diag),
      lookahead_(lookahead),
      step_(std::make_unique<StepCheck>()) {}

RecordReader::~RecordReader() = default;

const RecordLayout* RecordReader::layout() const {
  return step_->layout();
}

RecordReader::Step RecordReader::read(RecordLines& r) {
  if (!in_) in_.emplace(bytes_.substr(pos_), lines_, lookahead_);
  LineReader& in = *in_;
  Diagnostics& diag = diag_;
  std::string_view stored;
  std::uint64_t dropped = 0;
  LineReader::Status status = in.read(kKvrMarkLimit, stored, dropped);
  if (status == LineReader::Status::kEnd) {
    diag.warning(in.line() == 0
                     ? std::string(kInputName) + ": input is empty; the end-of-data line is missing"
                     : at_line(kInputName, in.line()) + "input ends without the end-of-data line");
    return Step::kEnd;
  }
  keep_line(start_r_, stored);
  if (start_r_[kKvrEndOfDataAt] == kKvrEndOfData[kKvrEndOfDataAt]) return Step::kEnd;
  if (dropped > 0) warn_cut(diag, in.line(), "record start", kKvrMarkLimit, dropped);
  const std::string_view start_line = stored;
  const std::uint64_t start_at = in.line();
  std::string_view end_line;

  Lines& fields = r.line;
  std::size_t fields_read = 0;
  const bool whole = in.read_whole_lines(kRecordLimits, fields);
  if (whole) {
    // The usual record: twenty field lines and an end line, all within their reads.
    fields_read = kKvrLineCount;
    end_line = fields.back();  // the end line, after the twenty fields
  } else {
    fields = Lines{};
    for (; fields_read < kKvrLineCount; ++fields_read) {
      const auto f = static_cast<KvrLine>(fields_read);
      status = in.read(format(f).limit, stored, dropped);
      if (status != LineReader::Status::kLine) break;
      fields[fields_read] = stored;
      if (dropped > 0) warn_cut(diag, in.line(), format(f).name, format(f).limit, dropped);
    }
    if (status == LineReader::Status::kLine) {
      status = in.read(kKvrMarkLimit, stored, dropped);
      if (status == LineReader::Status::kLine) {
        end_line = stored;
        if (dropped > 0) warn_cut(diag, in.line(), "record end", kKvrMarkLimit, dropped);
      }
    }
  }
  whole_lines_ = whole;
  if (fields_read > 0) {
    ++records_;
    const bool zeros = may_hold_zero(fields, fields_read);
    r.may_hold_zero = zeros;
    step_->check(records_ - 1, start_at, start_line, fields, fields_read, end_line, diag);
    std::array<std::string_view, 4> echo{fields[0], fields[1], fields[2], fields[3]};
    if (zeros) {
      for (std::string_view& e : echo) e = before_first(e, '\0');
    }
    // Four slots of at most 53 bytes and the separators between them.
    char* out = console_.reserve(256);
    for (std::size_t i = 0; i < echo.size(); ++i) {
      if (i > 0) {
        *out++ = ' ';
        *out++ = '|';
      }
      out = Writer::copy(out, echo[i]);
    }
    *out++ = '\n';
    console_.commit(out);
  }
  if (status == LineReader::Status::kEnd) {
    if (fields_read == 0) {
      diag.warning(at_line(kInputName, in.line()) +
                   "input ends after a record start line; the end-of-data line is missing");
      return Step::kEnd;
    }
    std::string cut = fields_read < kKvrLineCount
                          ? "after its " +
                                std::string(format(static_cast<KvrLine>(fields_read - 1)).name) +
                                " line"
                          : "before its record end line";
    diag.warning(at_line(kInputName, in.line()) + "input ends inside record " +
                 std::to_string(records_) + ", " + cut + "; the end-of-data line is missing");
    return Step::kLastRecord;
  }
  return Step::kRecord;
}

void RecordReader::finish() {
  step_->finish(diag_);
  diag_.finish_warnings();
  console_.put("\nInput file read....\nNumber of individuals read =");
  console_.put_number(static_cast<long long>(records_));
  console_.put("\n");
  // The caller closes the input; nothing more is read from it.
  console_.put("Input file closed...\n");
}

void report_opened(Writer& console) {
  console.put("Input file opened....\n\n");
}

AfterRecords read_records(std::string_view bytes, RecordTable& table, Writer& console,
                          Diagnostics& diag) {
  RecordReader reader(bytes, console, diag);
  RecordLines r;
  for (;;) {
    const RecordReader::Step step = reader.read(r);
    if (step == RecordReader::Step::kEnd) break;
    table.add(r, reader.whole_lines());
    if (step == RecordReader::Step::kLastRecord) break;
  }
  reader.finish();
  // Input that ended without the end-of-data line leaves nothing behind the reader's position.
  return {bytes.substr(std::min(reader.position(), bytes.size())), reader.line() + 1};
}

void read_data(std::string_view bytes, RecordTable& table, Writer& console, Diagnostics& diag) {
  report_opened(console);
  table.set_source(bytes);
  read_records(bytes, table, console, diag);
}

}  // namespace genlist
