// Individual data: the record table and the reader of the data file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <string>

#include "reader.h"
#include "record_table.h"

namespace genlist {

namespace {

// The most bytes one record can hold: its length bytes and every field full.
constexpr std::size_t max_record_bytes() {
  std::size_t total = kFieldCount;
  for (const FieldInfo& f : kFields) total += f.limit - 1;
  return total;
}

}  // namespace

RecordTable::RecordTable() = default;
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;
RecordTable::~RecordTable() = default;

void RecordTable::begin_record() {
  static_assert(max_record_bytes() <= kBlockSize);
  if (kBlockSize - block_used_ < max_record_bytes()) {
    // Fresh blocks are not cleared: only the bytes a record uses are ever touched, so untouched
    // memory costs nothing.
    blocks_.emplace_back(new char[kBlockSize]);
    block_used_ = 0;
  }
  records_.push_back((blocks_.size() - 1) * kBlockSize + block_used_);
  std::memset(blocks_.back().get() + block_used_, 0, kFieldCount);
  block_used_ += kFieldCount;
  next_field_ = 0;
}

void RecordTable::store(Field f, std::string_view bytes) {
  const auto index = static_cast<std::size_t>(f);
  assert(!records_.empty() && index >= next_field_ && bytes.size() < info(f).limit);
  char* base = record_base(records_.size());
  base[index] = static_cast<char>(static_cast<unsigned char>(bytes.size()));
  if (!bytes.empty()) std::memcpy(blocks_.back().get() + block_used_, bytes.data(), bytes.size());
  block_used_ += bytes.size();
  next_field_ = index + 1;
}

char* RecordTable::record_base(std::size_t n) const {
  const std::uint64_t at = records_[n - 1];
  return blocks_[static_cast<std::size_t>(at / kBlockSize)].get() + at % kBlockSize;
}

char* RecordTable::mutable_slot(Field f, std::size_t n, std::size_t& size) {
  if (n == 0 || n > records_.size()) {
    size = 0;
    return nullptr;
  }
  char* base = record_base(n);
  const auto index = static_cast<std::size_t>(f);
  std::size_t offset = kFieldCount;
  for (std::size_t i = 0; i < index; ++i) offset += static_cast<unsigned char>(base[i]);
  size = static_cast<unsigned char>(base[index]);
  return base + offset;
}

std::string_view RecordTable::slot(Field f, std::size_t n) const {
  std::size_t size = 0;
  const char* data = const_cast<RecordTable*>(this)->mutable_slot(f, n, size);
  return size == 0 ? std::string_view() : std::string_view(data, size);
}

std::string RecordTable::slot_bytes(Field f, std::size_t n) const {
  std::string cell(info(f).width, '\0');
  std::string_view stored = slot(f, n);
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

void echo(const RecordTable& table, std::size_t n, Writer& console) {
  console.put_text(table.slot(Field::idnum, n));
  console.put(" |");
  console.put_text(table.slot(Field::firstname, n));
  console.put(" |");
  console.put_text(table.slot(Field::middlename, n));
  console.put(" |");
  console.put_text(table.slot(Field::surname, n));
  console.put('\n');
}

}  // namespace

bool read_data(LineReader& in, RecordTable& table, Writer& console, Diagnostics& diag) {
  console.put("Input file opened....\n\n");

  // Start and end lines share one buffer each for the whole file: a shorter line overwrites
  // only what it stores, and the end-of-data test looks at the third byte whatever put it there.
  char start_r[kStartLimit] = {};
  char end_r[kStartLimit] = {};

  std::string_view stored;
  std::uint64_t dropped = 0;
  bool ended = false;  // met the end-of-data line
  for (;;) {
    LineReader::Status status = in.read(kStartLimit, stored, dropped);
    if (status == LineReader::Status::kError) break;
    if (status == LineReader::Status::kEnd) {
      diag.warning(in.line() == 0 ? std::string(kInputName) +
                                        ": input is empty; the end-of-data line is missing"
                                  : where(in.line()) + ": input ends without the end-of-data line");
      break;
    }
    std::memcpy(start_r, stored.data(), stored.size());
    start_r[stored.size()] = '\0';
    if (start_r[2] == 'F') {
      ended = true;
      break;
    }
    if (dropped > 0) warn_cut(diag, in.line(), "record start", kStartLimit, dropped);

    std::size_t fields_read = 0;
    for (; fields_read < kFieldCount; ++fields_read) {
      const auto f = static_cast<Field>(fields_read);
      status = in.read(info(f).limit, stored, dropped);
      if (status != LineReader::Status::kLine) break;
      if (fields_read == 0) table.begin_record();
      table.store(f, stored);
      if (dropped > 0) warn_cut(diag, in.line(), info(f).label, info(f).limit, dropped);
    }
    if (status == LineReader::Status::kLine) {
      status = in.read(kStartLimit, stored, dropped);
      if (status == LineReader::Status::kLine) {
        std::memcpy(end_r, stored.data(), stored.size());
        end_r[stored.size()] = '\0';
        if (dropped > 0) warn_cut(diag, in.line(), "record end", kStartLimit, dropped);
      }
    }
    if (fields_read > 0) echo(table, table.num_of_entries(), console);
    if (status == LineReader::Status::kError) break;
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

  if (!ended && in.error() != 0) {
    diag.error("cannot read " + std::string(kInputName) + ": " + std::strerror(in.error()));
    return false;
  }
  console.put("\nInput file read....\nNumber of individuals read =");
  console.put_number(static_cast<long long>(table.num_of_entries()));
  console.put("\n");
  // The caller closes the input; nothing more is read from it.
  console.put("Input file closed...\n");
  return true;
}

bool read_data_file(const char* path, RecordTable& table, Writer& console, Diagnostics& diag) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  int err = 0;
  if (fd < 0) {
    err = errno;
  } else if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  }
  if (err != 0) {
    if (fd >= 0) ::close(fd);
    diag.error("cannot read " + std::string(path) + ": " + std::strerror(err));
    return false;
  }
  bool ok;
  {
    LineReader in(fd);
    ok = read_data(in, table, console, diag);
  }
  ::close(fd);
  return ok;
}

}  // namespace genlist
