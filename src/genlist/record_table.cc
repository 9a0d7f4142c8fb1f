// The record table: where each record's lines lie in the data file, and the slots read from there.
#include "genlist/record_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "genlist/line_reader.h"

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
  for (const KvrLine f : kShown) {
    const std::string_view slot = read[static_cast<std::size_t>(f)];
    if (slot.empty()) continue;
    if (f == KvrLine::kDeathDate) {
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
    if (in.read(kKvrLines[f].limit, r[f], dropped) != LineReader::Status::kLine) break;
  }
  // The reads are the same over the window as over the rest when none reached its end.
  if (window.size() == rest.size() || in.position() < window.data() + window.size()) return r;
  r = {};
  LineReader all(rest);
  for (std::size_t f = 0; f < count; ++f) {
    if (all.read(kKvrLines[f].limit, r[f], dropped) != LineReader::Status::kLine) break;
  }
  return r;
}

StoredShown RecordTable::shown_read_anew(std::size_t n) const {
  const StoredRecord all = read_anew(n, static_cast<std::size_t>(KvrLine::kDeathDate) + 1);
  StoredShown r;
  for (std::size_t k = 0; k < kShownCount; ++k)
    r.slot[k] = all[static_cast<std::size_t>(kShown[k])];
  return r;
}

std::string_view RecordTable::stored(KvrLine f, std::size_t n) const {
  if (n == 0 || n > records_.size()) return {};
  if (shown_place(f) != kNotShown) return shown(n)[f];
  return read_anew(n, kKvrLineCount)[static_cast<std::size_t>(f)];
}

std::string_view RecordTable::stored_after(std::size_t n, KvrLine f) const {
  const auto next = static_cast<std::size_t>(f) + 1;
  const std::string_view slot = shown(n)[f];
  // A line read whole ends in its line feed, and the next read starts right behind it.
  if (slot.empty() || slot.back() != '\n' || next >= kKvrLineCount) {
    return stored(static_cast<KvrLine>(next), n);
  }
  const char* at = slot.data() + slot.size();
  const auto rest = static_cast<std::size_t>(source_.data() + source_.size() - at);
  const std::size_t most = std::min(rest, kKvrLines[next].limit - 1);
  const void* lf = std::memchr(at, '\n', most);
  return {at,
          lf == nullptr ? most : static_cast<std::size_t>(static_cast<const char*>(lf) - at) + 1};
}

StoredRecord RecordTable::stored_all(std::size_t n) const {
  if (n == 0 || n > records_.size()) return {};
  return read_anew(n, kKvrLineCount);
}

std::string RecordTable::slot_bytes(KvrLine f, std::size_t n) const {
  std::string cell(slot_width(f), '\0');
  const std::string_view s = stored(f, n);
  cell.replace(0, s.size(), s);
  return cell;
}

}  // namespace genlist
