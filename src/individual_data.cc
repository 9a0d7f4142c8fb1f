// Individual data: the record table and the reader of the data file.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "reader.h"
#include "record_table.h"

namespace genlist {

RecordTable::RecordTable() {
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    Group& g = groups_[kGroupOf[f]];
    ++g.fields;
    g.max_record += kFields[f].limit - 1;
  }
  for (Group& g : groups_) g.max_record += g.fields;
}
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;
RecordTable::~RecordTable() = default;

void RecordTable::BlockFree::operator()(char* p) const { std::free(p); }

void RecordTable::start(Group& g) {
  if (g.write == nullptr || static_cast<std::size_t>(g.end - g.write) < g.max_record) {
    // Blocks are aligned for huge pages, which the kernel is asked to use, so filling a large
    // table takes few page faults. They are not cleared: only the bytes records use are ever
    // touched, so untouched memory costs nothing.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    char* p = static_cast<char*>(std::aligned_alloc(kHugePage, kBlockSize));
    if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(p, kBlockSize, MADV_HUGEPAGE);  // only advice: the table works either way
#endif
    g.blocks.emplace_back(p);
    g.write = p;
    g.end = p + kBlockSize - kSlack;
  }
  g.lengths = g.write;
  std::memset(g.lengths, 0, g.fields);
  g.write += g.fields;
}

void RecordTable::begin_record() {
  std::array<std::uint64_t, 2> at{};
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    Group& g = groups_[i];
    start(g);
    at[i] = (g.blocks.size() - 1) * kBlockSize +
            static_cast<std::size_t>(g.lengths - g.blocks.back().get());
  }
  records_.push_back(at);
  next_field_ = 0;
}

const char* RecordTable::base(std::size_t group, std::size_t n) const {
  const std::uint64_t at = records_[n - 1][group];
  return groups_[group].blocks[static_cast<std::size_t>(at / kBlockSize)].get() + at % kBlockSize;
}

void RecordTable::locate(std::size_t group, std::size_t n, Record& r) const {
  const char* lengths = base(group, n);
  const char* at = lengths + groups_[group].fields;
  for (std::size_t f = 0; f < kFieldCount; ++f) {
    if (kGroupOf[f] != group) continue;
    const auto size = static_cast<unsigned char>(lengths[kPlaceInGroup[f]]);
    r.data[f] = const_cast<char*>(at);
    r.size[f] = size;
    at += size;
  }
}

RecordTable::Record RecordTable::record(std::size_t n) {
  Record r;
  if (n == 0 || n > records_.size()) return r;
  locate(0, n, r);
  locate(1, n, r);
  return r;
}

RecordTable::Record RecordTable::shown_fields(std::size_t n) {
  Record r;
  if (n == 0 || n > records_.size()) return r;
  locate(kShownGroup, n, r);
  return r;
}

std::string_view RecordTable::slot(Field f, std::size_t n) const {
  if (n == 0 || n > records_.size()) return {};
  Record r;
  const auto index = static_cast<std::size_t>(f);
  locate(kGroupOf[index], n, r);
  return {r.data[index], r.size[index]};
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

void echo(RecordTable& table, std::size_t n, Writer& console) {
  const RecordTable::Record r = table.shown_fields(n);
  auto text = [&r](Field f) {
    const auto i = static_cast<std::size_t>(f);
    return std::string_view(r.data[i], r.size[i]);
  };
  console.put_text(text(Field::idnum));
  console.put(" |");
  console.put_text(text(Field::firstname));
  console.put(" |");
  console.put_text(text(Field::middlename));
  console.put(" |");
  console.put_text(text(Field::surname));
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
