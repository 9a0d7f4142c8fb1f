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

#include "reader.h"
#include "record_table.h"

namespace genlist {

RecordTable::RecordTable() = default;
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;
RecordTable::~RecordTable() = default;

void RecordTable::set_source(std::string_view bytes, std::shared_ptr<const void> owner) {
  source_ = bytes;
  owner_ = std::move(owner);
  // Every record but a last one cut short takes at least 22 bytes (22 lines of at least a line
  // feed each), so this many entries hold any file of up to a few hundred megabytes. Reserving
  // them up front spares the copying a growing index needs, and entries never written are never
  // touched; past the cap the index grows as usual.
  const std::size_t most = std::min(bytes.size() / 22 + 1, std::size_t{1} << 24);
  records_.reserve(most);
  places_.reserve(most);
}

RecordTable::Record RecordTable::read_fields(std::size_t n, std::size_t count) const {
  Record r;
  if (n == 0 || n > records_.size()) return r;
  const char* at = records_[n - 1];
  LineReader in(source_.substr(static_cast<std::size_t>(at - source_.data())));
  std::string_view stored;
  std::uint64_t dropped = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (in.read(kFields[f].limit, stored, dropped) != LineReader::Status::kLine) break;
    r.data[f] = stored.data();
    r.size[f] = stored.size();
  }
  return r;
}

void RecordTable::add_record(const char* at, const Record& read) {
  ShownPlace place{};
  // The first six shown lines follow each other; the death date comes after two more lines.
  const char* expect = at;
  bool regular = true;
  for (std::size_t k = 0; k < kShown.size(); ++k) {
    const auto f = static_cast<std::size_t>(kShown[k]);
    place.size[k] = static_cast<std::uint8_t>(read.size[f]);
    if (kShown[k] == Field::death_date) {
      const std::size_t offset =
          read.size[f] == 0 ? 0 : static_cast<std::size_t>(read.data[f] - at);
      if (offset >= kIrregular || (read.size[f] != 0 && read.data[f] < at)) regular = false;
      place.death_at = static_cast<std::uint16_t>(offset);
    } else if (read.size[f] != 0) {
      if (read.data[f] != expect) regular = false;
      expect += read.size[f];
    }
  }
  if (!regular) place.death_at = kIrregular;
  records_.push_back(at);
  places_.push_back(place);
}

RecordTable::Shown RecordTable::stored_shown(std::size_t n) const {
  Shown r;
  const ShownPlace& place = places_[n - 1];
  const char* at = records_[n - 1];
  if (place.death_at != kIrregular) {
    for (std::size_t k = 0; k + 1 < kShown.size(); ++k) {
      r.data[k] = at;
      r.size[k] = place.size[k];
      at += place.size[k];
    }
    r.data[kShown.size() - 1] = records_[n - 1] + place.death_at;
    r.size[kShown.size() - 1] = place.size[kShown.size() - 1];
    return r;
  }
  const Record all = read_fields(n, static_cast<std::size_t>(Field::death_date) + 1);
  for (std::size_t k = 0; k < kShown.size(); ++k) {
    r.data[k] = all.data[static_cast<std::size_t>(kShown[k])];
    r.size[k] = all.size[static_cast<std::size_t>(kShown[k])];
  }
  return r;
}

void RecordTable::rewrite_shown(std::size_t n, ShownRewrite rewrite) {
  assert(n >= 1 && n <= records_.size());
  assert(rewrite_ == nullptr || rewrite_ == rewrite);
  rewrite_ = rewrite;
  std::uint8_t& count = places_[n - 1].rewrites;
  if (count < 255) ++count;  // by then every shown slot is long empty
}

RecordTable::Shown RecordTable::shown_fields(std::size_t n, ShownBuffer& buffer) const {
  Shown r;
  if (n == 0 || n > records_.size()) {
    r.data.fill(buffer.bytes[0]);
    r.size.fill(0);
    return r;
  }
  r = stored_shown(n);
  const unsigned rewrites = places_[n - 1].rewrites;
  for (unsigned i = 0; i < rewrites; ++i) {
    for (std::size_t k = 0; k < kShown.size(); ++k) {
      // A rewrite makes no more bytes than it is given, so it can work in place in the buffer.
      const bool padded = r.data[k] == buffer.bytes[k] || in_source(r.data[k], r.size[k] + kSlack);
      const std::size_t size = rewrite_(kShown[k], r.data[k], r.size[k], padded, buffer.bytes[k]);
      r.data[k] = buffer.bytes[k];
      r.size[k] = size;
    }
  }
  for (std::size_t k = 0; k < kShown.size(); ++k) {
    // Slots in the source need their slack checked: near the end of the file, copy them out.
    if (r.data[k] != buffer.bytes[k] && !in_source(r.data[k], r.size[k] + kSlack)) {
      if (r.size[k] > 0) std::memmove(buffer.bytes[k], r.data[k], r.size[k]);
      r.data[k] = buffer.bytes[k];
    }
  }
  return r;
}

std::string RecordTable::slot(Field f, std::size_t n) const {
  if (n == 0 || n > records_.size()) return {};
  if (info(f).limit == 54) {  // the shown fields are the ones read with limit 54
    ShownBuffer buffer;
    return std::string(shown_fields(n, buffer)[f]);
  }
  return std::string(read_fields(n, kFieldCount)[f]);
}

std::string RecordTable::slot_bytes(Field f, std::size_t n) const {
  std::string cell(info(f).width, '\0');
  const std::string stored = slot(f, n);
  cell.replace(0, stored.size(), stored);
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

// Everything of the read that follows the opening message.
void read_records(std::string_view bytes, RecordTable& table, Writer& console, Diagnostics& diag) {
  LineReader in(bytes);
  // Start and end lines share one buffer each for the whole file: a shorter line overwrites
  // only what it stores, and the end-of-data test looks at the third byte whatever put it there.
  char start_r[kStartLimit] = {};
  char end_r[kStartLimit] = {};

  std::string_view stored;
  std::uint64_t dropped = 0;
  // Reused from record to record: each fills every slot it reads, and a record cut short
  // clears the rest.
  RecordTable::Record fields;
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
      for (std::size_t f = 0; f < kFieldCount; ++f) {
        fields.data[f] = whole[f].data();
        fields.size[f] = whole[f].size();
      }
      fields_read = kFieldCount;
      table.add_whole_record(record_start, fields);
      keep_line(end_r, whole[kFieldCount]);
      status = LineReader::Status::kLine;
    } else {
      for (; fields_read < kFieldCount; ++fields_read) {
        const auto f = static_cast<Field>(fields_read);
        status = in.read(info(f).limit, stored, dropped);
        if (status != LineReader::Status::kLine) break;
        fields.data[fields_read] = stored.data();
        fields.size[fields_read] = stored.size();
        if (dropped > 0) warn_cut(diag, in.line(), info(f).label, info(f).limit, dropped);
      }
      for (std::size_t f = fields_read; f < kFieldCount; ++f) {
        fields.data[f] = nullptr;
        fields.size[f] = 0;
      }
      if (fields_read > 0) table.add_record(record_start, fields);
      if (status == LineReader::Status::kLine) {
        status = in.read(kStartLimit, stored, dropped);
        if (status == LineReader::Status::kLine) {
          keep_line(end_r, stored);
          if (dropped > 0) warn_cut(diag, in.line(), "record end", kStartLimit, dropped);
        }
      }
    }
    if (fields_read > 0) {
      // Four lines of at most 53 bytes (read with 64 when the file goes on that far) and the
      // separators between them.
      char* out = console.reserve(512);
      auto text = [&](Field f) {
        const std::string_view t = fields[f];
        return Writer::copy_text(out, t, table.in_source(t.data(), t.size() + Writer::kPadding));
      };
      out = text(Field::idnum);
      out = Writer::copy(out, " |");
      out = text(Field::firstname);
      out = Writer::copy(out, " |");
      out = text(Field::middlename);
      out = Writer::copy(out, " |");
      out = text(Field::surname);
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
  console.put("Input file opened....\n\n");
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
    diag.error("cannot read " + std::string(path) + ": " + std::strerror(err));
    return false;
  }
  console.put("Input file opened....\n\n");
  std::string_view bytes;
  std::shared_ptr<const void> owner;
  err = load(fd, st, bytes, owner);
  ::close(fd);
  if (err != 0) {
    diag.error("cannot read " + std::string(path) + ": " + std::strerror(err));
    return false;
  }
  table.set_source(bytes, std::move(owner));
  read_records(bytes, table, console, diag);
  return true;
}

}  // namespace genlist
