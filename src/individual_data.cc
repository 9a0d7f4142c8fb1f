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

#include "diagnostics.h"
#include "line_reader.h"
#include "reader.h"
#include "record_table.h"
#include "writer.h"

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

void RecordTable::add_record(const char* at, const StoredRecord& read) {
  Place place{};
  const char* expect = at;
  bool regular = true;
  for (std::size_t k = 0; k < kShownCount; ++k) {
    const std::string_view slot = read[static_cast<std::size_t>(kShown[k])];
    place.size[k] = static_cast<std::uint8_t>(slot.size());
    if (kShown[k] == Field::death_date) {
      const std::size_t offset = slot.empty() ? 0 : static_cast<std::size_t>(slot.data() - at);
      if (offset >= kIrregular || (!slot.empty() && slot.data() < at)) regular = false;
      place.death_at = static_cast<std::uint16_t>(offset);
    } else if (!slot.empty()) {
      if (slot.data() != expect) regular = false;
      expect += slot.size();
    }
  }
  if (!regular) place.death_at = kIrregular;
  records_.push_back(at);
  places_.push_back(place);
}

StoredRecord RecordTable::read_anew(std::size_t n, std::size_t count) const {
  StoredRecord r{};
  const char* at = records_[n - 1];
  LineReader in(source_.substr(static_cast<std::size_t>(at - source_.data())));
  std::string_view stored;
  std::uint64_t dropped = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (in.read(kFields[f].limit, stored, dropped) != LineReader::Status::kLine) break;
    r[f] = stored;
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

std::string RecordTable::slot_bytes(Field f, std::size_t n) const {
  std::string cell(info(f).width, '\0');
  const std::string_view s = stored(f, n);
  cell.replace(0, s.size(), s);
  return cell;
}

namespace {

constexpr std::size_t kStartLimit = 9;

// Names the line being read for diagnostics: "idata.kvr:12".
std::string where(std::uint64_t line) {
  return std::string(kInputName) + ":" + std::to_string(line);
}

void warn_cut(Diagnostics& diag, std::uint64_t line, std::string_view what, std::size_t limit,
              std::uint64_t dropped) {
  diag.warning(where(line) + ": " + std::string(what) + " line is longer than " +
               std::to_string(limit - 2) + " characters; its last " + std::to_string(dropped) +
               " characters are dropped");
}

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

// A slot's text as "%s" shows it: up to its first zero byte.
std::string_view as_text(std::string_view slot) {
  const void* zero = std::memchr(slot.data(), '\0', slot.size());
  return zero == nullptr
             ? slot
             : slot.substr(0,
                           static_cast<std::size_t>(static_cast<const char*>(zero) - slot.data()));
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
  std::array<std::string_view, kFieldCount + 1> whole;
  for (;;) {
    LineReader::Status status = in.read(kStartLimit, stored, dropped);
    if (status == LineReader::Status::kEnd) {
      diag.warning(in.line() == 0 ? std::string(kInputName) +
                                        ": input is empty; the end-of-data line is missing"
                                  : where(in.line()) + ": input ends without the end-of-data line");
      break;
    }
    keep_line(start_r, stored);
    if (start_r[2] == 'F') break;
    if (dropped > 0) warn_cut(diag, in.line(), "record start", kStartLimit, dropped);

    const char* record_start = in.position();
    std::size_t fields_read = 0;
    if (in.read_whole_lines(kRecordLimits, whole)) {
      // The usual record: twenty field lines and an end line, all within their reads.
      for (std::size_t f = 0; f < kFieldCount; ++f) fields[f] = whole[f];
      fields_read = kFieldCount;
      keep_line(end_r, whole[kFieldCount]);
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
          keep_line(end_r, stored);
          if (dropped > 0) warn_cut(diag, in.line(), "record end", kStartLimit, dropped);
        }
      }
    }
    if (fields_read > 0) {
      table.add_record(record_start, fields);
      const std::array<std::string_view, 4> echo{as_text(fields[0]), as_text(fields[1]),
                                                 as_text(fields[2]), as_text(fields[3])};
      // Four slots of at most 53 bytes and the separators between them.
      char* out = console.reserve(256);
      for (std::size_t i = 0; i < echo.size(); ++i) {
        if (i > 0) {
          *out++ = ' ';
          *out++ = '|';
        }
        std::memcpy(out, echo[i].data(), echo[i].size());
        out += echo[i].size();
      }
      *out++ = '\n';
      console.commit(out);
    }
    if (status == LineReader::Status::kEnd) {
      if (fields_read == 0) {
        diag.warning(where(in.line()) +
                     ": input ends after a record start line; the end-of-data line is missing");
      } else {
        std::string cut = fields_read < kFieldCount
                              ? "after its " +
                                    std::string(info(static_cast<Field>(fields_read - 1)).label) +
                                    " line"
                              : "before its record end line";
        diag.warning(where(in.line()) + ": input ends inside record " +
                     std::to_string(table.num_of_entries()) + ", " + cut +
                     "; the end-of-data line is missing");
      }
      break;
    }
  }
  (void)end_r;  // the record end line carries nothing the program uses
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
// whole (a pipe, say). Returns 0 or the errno of the failed read.
int load(int fd, const struct stat& st, std::string_view& bytes,
         std::shared_ptr<const void>& owner) {
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      auto mapping = std::make_shared<Mapping>(p, size);
      struct stat now {};
      if (::fstat(fd, &now) == 0 && now.st_size == st.st_size) {
        bytes = std::string_view(static_cast<const char*>(p), size);
        owner = std::move(mapping);
        return 0;
      }
      // The file changed size under us; read it the plain way instead.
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

bool read_data_file(const char* path, RecordTable& table, Writer& console, Diagnostics& diag) {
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
  put_opened(console);
  std::string_view bytes;
  std::shared_ptr<const void> owner;
  err = load(fd, st, bytes, owner);
  ::close(fd);
  if (err != 0) {
    cannot_read(diag, path, err);
    return false;
  }
  table.set_source(bytes, std::move(owner));
  read_records(bytes, table, console, diag);
  return true;
}

}  // namespace genlist
