// The classic page's HTML, in one place for both of the ways it is written (each record as it is
// read, or from the record table): the header with its character set line, one entry a record,
// and the footer.
#ifndef GENLIST_CLASSIC_ENTRY_H
#define GENLIST_CLASSIC_ENTRY_H

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/kvr_format.h"
#include "common/writer.h"
#include "genlist/page_writer.h"

namespace genlist {

/// The lines whose text the classic page shows; the sex only picks a picture.
inline constexpr std::array<KvrLine, 6> kClassicTexts = {KvrLine::kId,         KvrLine::kFirstName,
                                                         KvrLine::kMiddleName, KvrLine::kSurname,
                                                         KvrLine::kBirthDate,  KvrLine::kDeathDate};

/// Where the character set line stands in the page: right after "<html>\n".
inline constexpr std::size_t kClassicCharsetAt = 7;

/// The most bytes put_classic_entry() writes for texts of at most 49 bytes each, with the room
/// a copy that writes 64 bytes for each text takes behind the last.
inline constexpr std::size_t kClassicEntryRoom = 512;

/// The header: "<html>", the character set line when `utf8`, the body and the title.
void put_classic_head(Writer& page, const PageOptions& options, bool utf8);

/// The footer.
void put_classic_foot(Writer& page);

/// Writes the literal `text` at `out`, its size known where it is inlined; returns its end.
template <std::size_t N>
[[gnu::always_inline]] inline char* put_literal(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

/// One record's entry, its three lines, at `out`: `text(f)` gives the text of each line of
/// kClassicTexts, `sex` the first byte of the sex's text (0 for none), and `copy(out, text)`
/// writes a text and returns its end. Returns the entry's end.
template <class Text, class Copy>
[[gnu::always_inline]] inline char* put_classic_entry(char* out, const Text& text, char sex,
                                                      const Copy& copy) {
  out = put_literal(out, "Individual: ");
  out = copy(out, text(KvrLine::kId));
  out = put_literal(out, " <br />\n");
  if (sex == 'F') {
    out = put_literal(out, "<img src='female.gif' /> ");
  } else if (sex == 'M') {
    out = put_literal(out, "<img src='male.gif' /> ");
  }
  out = copy(out, text(KvrLine::kFirstName));
  *out++ = ' ';
  out = copy(out, text(KvrLine::kMiddleName));
  *out++ = ' ';
  out = copy(out, text(KvrLine::kSurname));
  out = put_literal(out, " (");
  out = copy(out, text(KvrLine::kBirthDate));
  out = put_literal(out, " - ");
  out = copy(out, text(KvrLine::kDeathDate));
  return put_literal(out, ")<br />\n<br />\n");
}

}  // namespace genlist

#endif  // GENLIST_CLASSIC_ENTRY_H
