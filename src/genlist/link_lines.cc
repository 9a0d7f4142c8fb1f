// Finding the link lines from the last line the record table places. The reads of a record's
// lines follow each other, and a read of a whole line is that line up to its line feed, so from
// a death place read whole the next lines are found by their line feeds alone, as long as each
// is whole (a longer line is cut by its read and the rest skipped) and none runs past the start
// of the next record, before which all of this record's lines lie.
// Measured on a million people: reading each record anew for its link lines took about 0.16 s
// of the 0.5 s the links took to resolve.
#include "genlist/link_lines.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace genlist {

std::array<std::string_view, 3> stored_links_read_anew(const RecordTable& table, std::size_t n) {
  const StoredRecord all = table.stored_all(n);
  std::array<std::string_view, 3> links;
  for (std::size_t k = 0; k < links.size(); ++k) {
    links[k] = all[static_cast<std::size_t>(kLinkLines[k])];
  }
  return links;
}

namespace {

constexpr auto kFirst = static_cast<std::size_t>(KvrLine::kDeathPlace) + 1;
constexpr auto kFather = static_cast<std::size_t>(KvrLine::kFather);

// Finds where the lines of fields kFirst.. from `at` end, one past each line feed, into `ends`;
// false when one of them is longer than its read keeps or does not end before `bound`. The
// line feeds are looked for 16 bytes at a time where the bytes lie before `bound`, then by
// memchr. Measured: memchr line by line took 650 instructions a record (callgrind).
bool find_line_ends(const char* at, const char* bound, const char* (&ends)[kKvrLineCount]) {
  std::size_t f = kFirst;
  const char* line = at;  // where field f's line begins
  const char* p = at;     // the bytes before it are searched
#if defined(__SSE2__)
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

// The place line behind date field `f` of record n, whose shown slots are `shown`, as
// stored_after() gives it; `bound` is where the next record begins, or null.
// Measured on a million people: stored_after() for both places took 400 instructions an
// entry (callgrind), finding the record's slots again each time.
std::string_view place_after(const RecordTable& table, std::size_t n, const StoredShown& shown,
                             KvrLine f, const char* bound) {
  const std::string_view date = shown[f];
  if (bound != nullptr && !date.empty() && date.back() == '\n' && date.data() < bound &&
      static_cast<std::size_t>(bound - date.data()) >= date.size()) {
    const char* at = date.data() + date.size();
    const auto room = static_cast<std::size_t>(bound - at);
    const std::size_t keeps = kKvrLines[static_cast<std::size_t>(f) + 1].limit - 1;
    const void* lf = std::memchr(at, '\n', std::min(room, keeps));
    if (lf != nullptr) return {at, static_cast<std::size_t>(static_cast<const char*>(lf) - at) + 1};
    // A line longer than its read keeps is cut where the read stops.
    if (room >= keeps) return {at, keeps};
  }
  return table.stored_after(n, f);
}

}  // namespace

EntryLines entry_lines(const RecordTable& table, std::size_t n) {
  EntryLines e{table.shown(n), {}, {}};
  // The next record's identifier line lies where the record begins; none after the last.
  const StoredShown following = table.shown(n + 1);
  const char* bound = following.slot[0].data();
  e.birth_place = place_after(table, n, e.shown, KvrLine::kBirthDate, bound);
  e.death_place = place_after(table, n, e.shown, KvrLine::kDeathDate, bound);
  return e;
}

std::array<std::string_view, 3> stored_links(const RecordTable& table, std::size_t n) {
  if (n == 0 || n >= table.num_of_entries()) return stored_links_read_anew(table, n);
  // The next record's identifier line lies where the record begins.
  const StoredShown following = table.shown(n + 1);
  const char* bound = following.slot[0].data();
  const StoredShown shown = table.shown(n);
  const std::string_view place = place_after(table, n, shown, KvrLine::kDeathDate, bound);
  if (bound == nullptr || place.empty() || place.back() != '\n' || place.data() >= bound ||
      static_cast<std::size_t>(bound - place.data()) < place.size()) {
    return stored_links_read_anew(table, n);
  }
  const char* ends[kKvrLineCount];
  if (!find_line_ends(place.data() + place.size(), bound, ends)) {
    return stored_links_read_anew(table, n);
  }
  std::array<std::string_view, 3> links;
  for (std::size_t k = 0; k < links.size(); ++k) {
    const char* begin = ends[kFather + k - 1];
    links[k] = {begin, static_cast<std::size_t>(ends[kFather + k] - begin)};
  }
  return links;
}

}  // namespace genlist
