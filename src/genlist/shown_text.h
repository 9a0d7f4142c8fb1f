// The text a shown slot shows, found without a call where the record's shown slots hold no zero
// byte: the passes of the linked page take four to seven of them from every record.
#ifndef GENLIST_SHOWN_TEXT_H
#define GENLIST_SHOWN_TEXT_H

#include <string_view>

#include "genlist/listing.h"
#include "genlist/record_table.h"

namespace genlist {

/// Shown field `f` of `stored` as clean_field() gives it. For a field other than the identifier
/// of a record without zero bytes in its shown slots that is the stored bytes after the prefix,
/// less a last line feed but for sex; the identifier and other records are left to
/// clean_field().
// Measured on a million people: the four fields of the order's pass took 0.08 s through
// clean_field(), about 20 ns each; inline, the link tables took 0.40 s to 0.33 s.
inline std::string_view shown_text(const StoredShown& stored, KvrLine f) {
  if (stored.may_hold_zero || f == KvrLine::kId) {
    return clean_field(f, stored[f], stored.may_hold_zero);
  }
  constexpr std::size_t kPrefix = 4;
  const std::string_view s = stored[f];
  if (s.size() <= kPrefix) return {};
  const std::size_t line_feed = f != KvrLine::kSex && s.back() == '\n' ? 1 : 0;
  return {s.data() + kPrefix, s.size() - kPrefix - line_feed};
}

}  // namespace genlist

#endif  // GENLIST_SHOWN_TEXT_H
