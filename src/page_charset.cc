// The character-set rule of the page: a UTF-8 page says so, other pages say nothing.
#include "page_charset.h"

#include "listing.h"

namespace genlist {

namespace {

enum class Text { kAscii, kUtf8, kOther };

// What `s` holds; a line cut to fit its slot may end inside a sequence, which still counts.
Text classify(std::string_view s) {
  Text kind = Text::kAscii;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    kind = Text::kUtf8;
    std::size_t length = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
    } else {
      return Text::kOther;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k == s.size()) return kind;
      const auto c = static_cast<unsigned char>(s[i + k]);
      // The second byte's range also rules out overlong forms, surrogates and values past
      // U+10FFFF.
      const bool ok = k == 1 && b == 0xE0   ? c >= 0xA0 && c <= 0xBF
                      : k == 1 && b == 0xED ? c >= 0x80 && c <= 0x9F
                      : k == 1 && b == 0xF0 ? c >= 0x90 && c <= 0xBF
                      : k == 1 && b == 0xF4 ? c >= 0x80 && c <= 0x8F
                                            : (c & 0xC0) == 0x80;
      if (!ok) return Text::kOther;
    }
    i += length;
  }
  return kind;
}

}  // namespace

bool page_text_is_utf8(const RecordTable& table) {
  bool any = false;
  for (std::size_t n = 1; n <= table.num_of_entries(); ++n) {
    const CleanRecord r = clean_i_fields(table, n);
    for (const Field f : kShown) {
      if (f == Field::sex) continue;
      const Text t = classify(r[f]);
      if (t == Text::kOther) return false;
      any = any || t == Text::kUtf8;
    }
  }
  return any;
}

}  // namespace genlist
