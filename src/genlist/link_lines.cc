// Finding the link lines from the last line the record table places. The reads of a record's
// lines follow each other, and a read of a whole line is that line up to its line feed, so from
// a death place read whole the next lines are found by their line feeds alone, as long as each
// is whole (a longer line is cut by its read and the rest skipped) and none runs past the start
// of the next record, before which all of this record's lines lie.
// Measured on a million people: reading each record anew for its link lines took about 0.16 s
// of the 0.5 s the links took to resolve.
#include "genlist/link_lines.h"

#include <cstring>

namespace genlist {

std::array<std::string_view, 3> stored_links_read_anew(const RecordTable& table, std::size_t n) {
  const StoredRecord all = table.stored_all(n);
  std::array<std::string_view, 3> links;
  for (std::size_t k = 0; k < links.size(); ++k) {
    links[k] = all[static_cast<std::size_t>(kLinkLines[k])];
  }
  return links;
}

std::array<std::string_view, 3> stored_links(const RecordTable& table, std::size_t n) {
  if (n == 0 || n >= table.num_of_entries()) return stored_links_read_anew(table, n);
  const char* bound = table.shown(n + 1).slot[0].data();
  const std::string_view place = table.stored_after(n, KvrLine::kDeathDate);
  if (bound == nullptr || place.empty() || place.back() != '\n' || place.data() >= bound ||
      static_cast<std::size_t>(bound - place.data()) < place.size()) {
    return stored_links_read_anew(table, n);
  }
  const char* at = place.data() + place.size();
  std::array<std::string_view, 3> links;
  constexpr auto kFirst = static_cast<std::size_t>(KvrLine::kDeathPlace) + 1;
  constexpr auto kFather = static_cast<std::size_t>(KvrLine::kFather);
  for (std::size_t f = kFirst; f < kKvrLineCount; ++f) {
    const std::size_t most = std::min(kKvrLines[f].limit - 1, static_cast<std::size_t>(bound - at));
    const void* lf = std::memchr(at, '\n', most);
    if (lf == nullptr) return stored_links_read_anew(table, n);
    const char* end = static_cast<const char*>(lf) + 1;
    if (f >= kFather) links[f - kFather] = {at, static_cast<std::size_t>(end - at)};
    at = end;
  }
  return links;
}

}  // namespace genlist
