// Individual data: the record table and the reader of the data file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "common/diagnostics.h"
#include "common/file_unchanged.h"
#include "common/writer.h"
#include "genlist/line_reader.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"

namespace genlist {

RecordTable::RecordTable() = default;
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;
RecordTable::~RecordTable() = default;

void RecordTable::set_source(std::string_view bytes, std::shared_ptr<const void> owner) {
  source_ = bytes;
  owner_ = std::move(owner);
  // Records of real files take a few hundred bytes; room for that many spares most of the
  // copying a growing index needs without reserving much beyond what is read.
  const std::size_t guess = bytes.size() / 256 + 1;
  records_.reserve(guess);
  places_.reserve(guess);
}

bool RecordTable::in_place(const char* at, const StoredRecord& read) {
  const char* expect = at;
  for (const Field f : kShown) {
    const std::string_view slot = read[static_cast<std::size_t>(f)];
    if (slot.empty()) continue;
    if (f == Field::death_date) {
      return slot.data() >= at && static_cast<std::size_t>(slot.data() - at) < kIrregular;
    }
    if (slot.data() != expect) return false;
    expect += slot.size();
  }
  return true;
}

StoredRecord RecordTable::read_anew(std::size_t n, std::size_t count) const {
  const std::string_view rest =
      source_.substr(static_cast<std::size_t>(records_[n - 1] - source_.data()));
  // A reader looks ahead for line ends as far as its input goes, so over the rest of a large
  // file it would scan kilobytes for one record; the record's lines are read from a window that
  // holds them, unless one of them runs past it.
  // Measured: the linked page of 1,000,000 records, which reads every record anew, took 21 s
  // without the window.
  constexpr std::size_t kWindow = 512;
  StoredRecord r{};
  const std::string_view window = rest.substr(0, kWindow);
  LineReader in(window);
  std::uint64_t dropped = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (in.read(kFields[f].limit, r[f], dropped) != LineReader::Status::kLine) break;
  }
  // The reads are the same over the window as over the rest when none reached its end.
  if (window.size() == rest.size() || in.position() < window.data() + window.size()) return r;
  r = {};
  LineReader all(rest);
  for (std::size_t f = 0; f < count; ++f) {
    if (all.read(kFields[f].limit, r[f], dropped) != LineReader::Status::kLine) break;
  }
  return r;
}

StoredShown RecordTable::shown_read_anew(std::size_t n) const {
  const StoredRecord all = read_anew(n, static_cast<std::size_t>(Field::death_date) + 1);
  StoredShown r;
  for (std::size_t k = 0; k < kShownCount; ++k)
    r.slot[k] = all[static_cast<std::size_t>(kShown[k])];
  return r;
}

std::string_view RecordTable::stored(Field f, std::size_t n) const {
  if (n == 0 || n > records_.size()) return {};
  if (info(f).shown != kNotShown) return shown(n)[f];
  return read_anew(n, kFieldCount)[static_cast<std::size_t>(f)];
}

std::string_view RecordTable::stored_after(std::size_t n, Field f) const {
  const auto next = static_cast<std::size_t>(f) + 1;
  const std::string_view slot = shown(n)[f];
  // A line read whole ends in its line feed, and the next read starts right behind it.
  if (slot.empty() || slot.back() != '\n' || next >= kFieldCount) {
    return stored(static_cast<Field>(next), n);
  }
  const char* at = slot.data() + slot.size();
  const auto rest = static_cast<std::size_t>(source_.data() + source_.size() - at);
  const std::size_t most = std::min(rest, kFields[next].limit - 1);
  const void* lf = std::memchr(at, '\n', most);
  return {at,
          lf == nullptr ? most : static_cast<std::size_t>(static_cast<const char*>(lf) - at) + 1};
}

StoredRecord RecordTable::stored_all(std::size_t n) const {
  if (n == 0 || n > records_.size()) return {};
  return read_anew(n, kFieldCount);
}

std::string RecordTable::slot_bytes(Field f, std::size_t n) const {
  std::string cell(info(f).width, '\0');
  const std::string_view s = stored(f, n);
  cell.replace(0, s.size(), s);
  return cell;
}

namespace {

constexpr std::size_t kStartLimit = 9;

// A read with limit L keeps L - 1 characters of a line; only a longer line loses any.
void warn_cut(Diagnostics& diag, std::uint64_t line, std::string_view what, std::size_t limit,
              std::uint64_t dropped) {
  diag.warning(
      at_line(kInputName, line) + std::string(what) + " line is longer than " +
      std::to_string(limit - 1) + " characters; its last " +
      (dropped == 1 ? std::string("character is") : std::to_string(dropped) + " characters are") +
      " dropped");
}

// Watches for records that have fallen out of step with the file's 22-line blocks: a missing
// or extra line moves every later line, so the start lines, end lines and field prefixes that
// follow no longer match those of the first record. Warns once, at the first line that differs,
// and at the end says how many records differ.
class StepCheck {
 public:
  // Record `record`, whose start line `start` was line `start_line` of the file, with the
  // first `fields_read` of its fields and its end line (empty when the input ended first).
  void check(std::size_t record, std::uint64_t start_line, std::string_view start,
             const StoredRecord& fields, std::size_t fields_read, std::string_view end,
             Diagnostics& diag) {
    start = line_text(start);
    end = line_text(end);
    if (record == 1) {
      start_ = start;
      end_ = end;
      fields_read_ = fields_read;
      for (std::size_t f = 0; f < fields_read; ++f) prefixes_[f] = prefix(fields[f]);
      return;
    }
    if (!in_step(start, fields, fields_read, end))
      describe(record, start_line, start, fields, fields_read, end, diag);
  }
  // Says how many records differ, if any.
  void finish(Diagnostics& diag) const {
    if (differing_ == 0) return;
    diag.warning(std::string(kInputName) + ": " + std::to_string(differing_) +
                 (differing_ == 1 ? " record differs" : " records differ") +
                 " from the first record's layout (start line, end line or line prefixes)");
  }

 private:
  // Measured (callgrind): checking the usual whole record apart from describe(), without
  // calls, takes 7% fewer instructions for the whole run than the general comparison did.
  // True when the record certainly agrees with the first; false sends it to describe().
  bool in_step(std::string_view start, const StoredRecord& fields, std::size_t fields_read,
               std::string_view end) const {
    if (fields_read != kFieldCount || fields_read_ != kFieldCount || !same(start, start_) ||
        !same(end, end_)) {
      return false;
    }
    for (std::size_t f = 0; f < kFieldCount; ++f) {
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
                                          std::string_view start, const StoredRecord& fields,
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
      } else if (fields_read == kFieldCount && fields_read_ == kFieldCount && !end.empty() &&
                 !end_.empty() && end != end_) {
        what = "end line is " + quoted(end) + " where the first record has " + quoted(end_);
        line = start_line + 1 + kFieldCount;
      } else {
        return;
      }
    }
    if (++differing_ == 1) {
      diag.warning(at_line(kInputName, line) + "record " + std::to_string(record) + ": " + what +
                   "; a line may be missing or extra above");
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
  std::array<Prefix, kFieldCount> prefixes_{};
  std::uint64_t differing_ = 0;
};

// A start or end line read into its buffer: the stored bytes and a zero byte behind them; the
// bytes after those keep what earlier lines left.
void keep_line(char (&buffer)[kStartLimit], std::string_view stored) {
  for (std::size_t i = 0; i < stored.size(); ++i) buffer[i] = stored[i];
  buffer[stored.size()] = '\0';
}

// The read limits of a record's field lines and its end line, in file order.
constexpr std::array<std::uint8_t, kFieldCount + 1> kRecordLimits = [] {
  std::array<std::uint8_t, kFieldCount + 1> limits{};
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    limits[f] = static_cast<std::uint8_t>(kFields[f].limit);
  }
  limits[kFieldCount] = kStartLimit;
  return limits;
}();

// True unless the bytes from the first stored slot to the end of the death date's are known to
// hold no zero byte; one search there spares a search in each shown slot.
bool may_hold_zero(const StoredRecord& fields, std::size_t fields_read) {
  constexpr auto kLastShown = static_cast<std::size_t>(Field::death_date);
  if (fields_read <= kLastShown) return true;
  const char* from = fields[0].data();
  const std::string_view last = fields[kLastShown];
  if (from == nullptr || last.data() < from) return true;
  const auto size = static_cast<std::size_t>(last.data() + last.size() - from);
  return std::memchr(from, '\0', size) != nullptr;
}

// "Input file opened....", then an empty line.
void put_opened(Writer& console) {
  console.put("Input file opened....\n\n");
}

// The one message for a data file that cannot be opened or read.
void cannot_read(Diagnostics& diag, const char* path, int err) {
  diag.error("cannot read " + std::string(path) + ": " + std::strerror(err));
}

// Everything of the read that follows the opening message.
void read_records(std::string_view bytes, RecordTable& table, Writer& console, Diagnostics& diag) {
  LineReader in(bytes);
  // Start and end lines share one buffer each for the whole file: a shorter line overwrites
  // only what it stores, and the end-of-data test looks at the third byte whatever put it there.
  char start_r[kStartLimit] = {};
  char end_r[kStartLimit] = {};

  std::string_view stored;
  std::uint64_t dropped = 0;
  StoredRecord fields;
  StepCheck step;
  for (;;) {
    LineReader::Status status = in.read(kStartLimit, stored, dropped);
    if (status == LineReader::Status::kEnd) {
      diag.warning(
          in.line() == 0
              ? std::string(kInputName) + ": input is empty; the end-of-data line is missing"
              : at_line(kInputName, in.line()) + "input ends without the end-of-data line");
      break;
    }
    keep_line(start_r, stored);
    if (start_r[2] == 'F') break;
    if (dropped > 0) warn_cut(diag, in.line(), "record start", kStartLimit, dropped);
    const std::string_view start_line = stored;
    const std::uint64_t start_at = in.line();
    std::string_view end_line;

    const char* record_start = in.position();
    std::size_t fields_read = 0;
    const bool whole_lines = in.read_whole_lines(kRecordLimits, fields);
    if (whole_lines) {
      // The usual record: twenty field lines and an end line, all within their reads.
      fields_read = kFieldCount;
      end_line = fields[kFieldCount];
      keep_line(end_r, end_line);
    } else {
      fields = StoredRecord{};
      for (; fields_read < kFieldCount; ++fields_read) {
        const auto f = static_cast<Field>(fields_read);
        status = in.read(info(f).limit, stored, dropped);
        if (status != LineReader::Status::kLine) break;
        fields[fields_read] = stored;
        if (dropped > 0) warn_cut(diag, in.line(), info(f).label, info(f).limit, dropped);
      }
      if (status == LineReader::Status::kLine) {
        status = in.read(kStartLimit, stored, dropped);
        if (status == LineReader::Status::kLine) {
          end_line = stored;
          keep_line(end_r, stored);
          if (dropped > 0) warn_cut(diag, in.line(), "record end", kStartLimit, dropped);
        }
      }
    }
    if (fields_read > 0) {
      const bool zeros = may_hold_zero(fields, fields_read);
      table.add_record(record_start, fields, zeros, whole_lines);
      step.check(table.num_of_entries(), start_at, start_line, fields, fields_read, end_line, diag);
      std::array<std::string_view, 4> echo{fields[0], fields[1], fields[2], fields[3]};
      if (zeros) {
        for (std::string_view& e : echo) e = before_first(e, '\0');
      }
      // Four slots of at most 53 bytes and the separators between them.
      char* out = console.reserve(256);
      for (std::size_t i = 0; i < echo.size(); ++i) {
        if (i > 0) {
          *out++ = ' ';
          *out++ = '|';
        }
        out = Writer::copy(out, echo[i]);
      }
      *out++ = '\n';
      console.commit(out);
    }
    if (status == LineReader::Status::kEnd) {
      if (fields_read == 0) {
        diag.warning(at_line(kInputName, in.line()) +
                     "input ends after a record start line; the end-of-data line is missing");
      } else {
        std::string cut = fields_read < kFieldCount
                              ? "after its " +
                                    std::string(info(static_cast<Field>(fields_read - 1)).label) +
                                    " line"
                              : "before its record end line";
        diag.warning(at_line(kInputName, in.line()) + "input ends inside record " +
                     std::to_string(table.num_of_entries()) + ", " + cut +
                     "; the end-of-data line is missing");
      }
      break;
    }
  }
  (void)end_r;  // the record end line carries nothing the program uses
  step.finish(diag);
  diag.finish_warnings();

  console.put("\nInput file read....\nNumber of individuals read =");
  console.put_number(static_cast<long long>(table.num_of_entries()));
  console.put("\n");
  // The caller closes the input; nothing more is read from it.
  console.put("Input file closed...\n");
}

// A whole data file mapped into memory, read-only.
struct Mapping {
  void* address;
  std::size_t size;
  Mapping(void* a, std::size_t s) : address(a), size(s) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { ::munmap(address, size); }
};

// The bytes of an opened data file: mapped when it is a regular file that stays put, else read
// whole (a pipe, say). Returns 0 or the errno of the failed read; memory that runs out is
// ENOMEM, whether for the mapping or the buffer.
int load(int fd, const struct stat& st, std::string_view& bytes,
         std::shared_ptr<const void>& owner) {
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    // Reading the file into a buffer instead would need as much memory again.
    if (p == MAP_FAILED && errno == ENOMEM) return ENOMEM;
    if (p != MAP_FAILED) {
      auto mapping = std::make_shared<Mapping>(p, size);
      struct stat now {};
      if (::fstat(fd, &now) == 0 && now.st_size == st.st_size) {
        bytes = std::string_view(static_cast<const char*>(p), size);
        owner = std::move(mapping);
        return 0;
      }
      // The file changed size under us: read what it holds the plain way, which cannot fault
      // as a mapping past its end can; the run still fails, the file having changed.
    }
  }
  auto buffer = std::make_shared<std::string>();
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  for (;;) {
    const std::size_t used = buffer->size();
    buffer->resize(used + kChunk);
    ssize_t n = ::read(fd, buffer->data() + used, kChunk);
    if (n < 0) {
      buffer->resize(used);
      if (errno == EINTR) continue;
      return errno;
    }
    buffer->resize(used + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  bytes = *buffer;
  owner = std::move(buffer);
  return 0;
}

}  // namespace

void read_data(std::string_view bytes, RecordTable& table, Writer& console, Diagnostics& diag) {
  put_opened(console);
  table.set_source(bytes);
  read_records(bytes, table, console, diag);
}

bool read_data_file(const char* path, RecordTable& table, Writer& console, Diagnostics& diag,
                    struct stat* opened) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  int err = 0;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  }
  if (err != 0) {
    if (fd >= 0) ::close(fd);
    cannot_read(diag, path, err);
    return false;
  }
  if (opened != nullptr) *opened = st;
  put_opened(console);
  try {
    std::string_view bytes;
    std::shared_ptr<const void> owner;
    err = load(fd, st, bytes, owner);
    ::close(fd);
    fd = -1;
    if (err == 0) {
      table.set_source(bytes, std::move(owner));
      read_records(bytes, table, console, diag);
    }
  } catch (const std::bad_alloc&) {
    // The buffer of an endless input, or the table of a huge file, outgrew the memory allowed:
    // a failed read like any other, reported before the page is touched.
    if (fd >= 0) ::close(fd);
    err = ENOMEM;
  }
  if (err != 0) {
    cannot_read(diag, path, err);
    return false;
  }
  return true;
}

bool data_file_unchanged(const char* path, const struct stat& opened, Diagnostics& diag) {
  if (file_unchanged(path, opened)) return true;
  diag.error(std::string(path) + " changed while it was read");
  return false;
}

}  // namespace genlist
