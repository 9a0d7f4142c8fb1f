// The record table: where each record's lines lie in the data file, and the lines found from
// there. The reads of a record's lines follow each other and a read of a whole line is that
// line up to its line feed, so from a line read whole the next ones are found by their line
// feeds alone, as long as each is whole (a longer line is cut by its read and the rest skipped)
// and none runs past the start of the next record, before which all of this record's lines lie.
#include "genlist/record_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/cpu_features.h"
#include "genlist/line_reader.h"

namespace genlist {

namespace {

constexpr auto kDeathPlace = static_cast<std::size_t>(KvrLine::kDeathPlace);

// Finds where the lines after the death place end, one past each line feed, into `ends`; false
// when one of them is longer than its read keeps or does not end before `bound`. The line feeds
// are looked for 16 bytes at a time where the bytes lie before `bound`, then by memchr, which
// line by line took far longer (docs/performance.md, "Measurements behind the code").
bool find_line_ends(const char* at, const char* bound, const char* (&ends)[kKvrLineCount]) {
  std::size_t f = kDeathPlace + 1;
  const char* line = at;  // where field f's line begins
  const char* p = at;     // the bytes before it are searched
#if defined(__SSE2__)
  if (vector_level() >= VectorLevel::kSse2) {
    const __m128i lf = _mm_set1_epi8('\n');
    while (f < kKvrLineCount && bound - p >= 16) {
      auto mask = static_cast<unsigned>(_mm_movemask_epi8(
          _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lf)));
      while (mask != 0 && f < kKvrLineCount) {
        const char* end = p + __builtin_ctz(mask) + 1;
        mask &= mask - 1;
        if (static_cast<std::size_t>(end - line) > kKvrLines[f].limit - 1) return false;
        ends[f++] = end;
        line = end;
      }
      p += 16;
      if (f<kKvrLineCount&& static_cast<std::size_t>(p - line)> kKvrLines[f].limit - 1) {
        return false;
      }
    }
    if (p < line) p = line;
  }
#endif
  for (; f < kKvrLineCount; ++f) {
    const char* most = std::min(line + (kKvrLines[f].limit - 1), bound);
    if (most <= p) return false;
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(most - p));
    if (found == nullptr) return false;
    ends[f] = static_cast<const char*>(found) + 1;
    line = p = ends[f];
  }
  return true;
}

// The line after date field `date` (its place), found behind the date's whole line when it ends
// before `bound`, where the next record begins; empty when it cannot be found so.
std::string_view place_behind(std::string_view date, KvrLine f, const char* bound) {
  if (bound == nullptr || date.empty() || date.back() != '\n' || date.data() >= bound ||
      static_cast<std::size_t>(bound - date.data()) < date.size()) {
    return {};
  }
  const char* at = date.data() + date.size();
  const auto room = static_cast<std::size_t>(bound - at);
  const std::size_t keeps = kKvrLines[static_cast<std::size_t>(f) + 1].limit - 1;
  const void* lf = std::memchr(at, '\n', std::min(room, keeps));
  if (lf != nullptr) return {at, static_cast<std::size_t>(static_cast<const char*>(lf) - at) + 1};
  // A line longer than its read keeps is cut where the read stops.
  if (room >= keeps) return {at, keeps};
  return {};
}

// The lines found behind the shown ones: the birth place and note, the death place and the lines
// after it.
constexpr LineSet kBirthPlace = {KvrLine::kBirthPlace, KvrLine::kBirthNote};
constexpr LineSet kAfterDeathPlace = LineSet::range(KvrLine::kDeathNote, KvrLine::kSpouse);
constexpr LineSet kFoundBehind =
    kShownLines | kBirthPlace | LineSet{KvrLine::kDeathPlace} | kAfterDeathPlace;

}  // namespace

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

bool RecordTable::in_place(const RecordLines& read) {
  const char* at = read.line[0].data();
  const char* expect = at;
  for (const KvrLine f : kShown) {
    const std::string_view slot = read.stored(f);
    if (slot.empty()) continue;
    if (f == KvrLine::kDeathDate) {
      return slot.data() >= at && static_cast<std::size_t>(slot.data() - at) < kIrregular;
    }
    if (slot.data() != expect) return false;
    expect += slot.size();
  }
  return true;
}

RecordLines RecordTable::read_anew(std::size_t n, KvrLine last) const {
  RecordLines r;
  read_anew(n, last, r);
  return r;
}

void RecordTable::read_anew(std::size_t n, KvrLine last, RecordLines& r) const {
  const std::size_t count = static_cast<std::size_t>(last) + 1;
  const std::string_view rest =
      source_.substr(static_cast<std::size_t>(records_[n] - source_.data()));
  // A reader looks ahead for line ends as far as its input goes, so over the rest of a large
  // file it would scan kilobytes for one record; the record's lines are read from a window that
  // holds them, unless one of them runs past it (docs/performance.md, "The linked page beside
  // the listing").
  constexpr std::size_t kWindow = 512;
  r = {};
  const std::string_view window = rest.substr(0, kWindow);
  LineReader in(window);
  std::uint64_t dropped = 0;
  for (std::size_t f = 0; f < count; ++f) {
    if (in.read(kKvrLines[f].limit, r.line[f], dropped) != LineReader::Status::kLine) break;
  }
  // The reads are the same over the window as over the rest when none reached its end.
  if (window.size() == rest.size() || in.position() < window.data() + window.size()) return;
  r = {};
  LineReader all(rest);
  for (std::size_t f = 0; f < count; ++f) {
    if (all.read(kKvrLines[f].limit, r.line[f], dropped) != LineReader::Status::kLine) break;
  }
}

RecordLines RecordTable::more_lines(std::size_t n, LineSet wanted) const {
  // One object returned from every way, so that it is made where the caller keeps it.
  RecordLines r;
  // The portable twin reads every record anew, as the tests compare.
  if (!fast_paths() || !wanted.within(kFoundBehind) || places_[n].death_at == kIrregular ||
      !lines_behind(n, wanted, r)) {
    read_anew(n, KvrLine::kSpouse, r);
  }
  return r;
}

bool RecordTable::lines_behind(std::size_t n, LineSet wanted, RecordLines& r) const {
  shown_lines(n, r);
  // The next record's identifier line lies where the record ends; there is none after the last.
  const char* bound = n + 1 < records_.size() ? records_[n + 1] : nullptr;
  if (wanted.meets(kBirthPlace)) {
    const std::string_view place =
        place_behind(r.stored(KvrLine::kBirthDate), KvrLine::kBirthDate, bound);
    if (place.empty()) return false;
    r.line[static_cast<std::size_t>(KvrLine::kBirthPlace)] = place;
    if (wanted.has(KvrLine::kBirthNote)) {
      // The note is behind a whole place line as the place is behind the date.
      const std::string_view note = place_behind(place, KvrLine::kBirthPlace, bound);
      if (note.empty()) return false;
      r.line[static_cast<std::size_t>(KvrLine::kBirthNote)] = note;
    }
  }
  if (!wanted.meets(LineSet{KvrLine::kDeathPlace} | kAfterDeathPlace)) return true;
  const std::string_view place =
      place_behind(r.stored(KvrLine::kDeathDate), KvrLine::kDeathDate, bound);
  if (place.empty()) return false;
  r.line[kDeathPlace] = place;
  if (!wanted.meets(kAfterDeathPlace)) return true;
  // The lines after the death place, when it is whole and ends before the next record.
  const char* ends[kKvrLineCount];
  if (place.back() != '\n' || static_cast<std::size_t>(bound - place.data()) <= place.size() ||
      !find_line_ends(place.data() + place.size(), bound, ends)) {
    return false;
  }
  const char* begin = place.data() + place.size();
  for (std::size_t f = kDeathPlace + 1; f < kKvrLineCount; ++f) {
    r.line[f] = {begin, static_cast<std::size_t>(ends[f] - begin)};
    begin = ends[f];
  }
  return true;
}

}  // namespace genlist
