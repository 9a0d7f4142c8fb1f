// Decoding the input once, piece by piece for UTF-8 so the input's pages can go behind it.
#include "decoded_text.h"

#include <algorithm>

#include "unicode_text.h"

namespace genlist::import {

std::string decode_text(std::string_view bytes, const Detection& how, DecodeStats& stats,
                        const ReleaseInput& release, std::size_t piece) {
  if (how.charset != Charset::kUtf8) {
    std::string text = decode_to_utf8(bytes, how, stats);
    if (release) release(bytes.size());
    return text;
  }
  const std::size_t start = std::min(how.bom_size, bytes.size());
  const std::string_view body = bytes.substr(start);
  std::string text;
  // Normal form C rarely makes text longer; the margin keeps the one buffer from moving.
  text.reserve(body.size() + body.size() / 64 + 64);
  std::string repaired;
  std::size_t pos = 0;
  while (pos < body.size()) {
    std::size_t end = body.size();
    if (body.size() - pos > piece) {
      // Pieces end just after a CR or LF: no character and no combining sequence spans a line
      // end, so each piece decodes exactly as it would within the whole.
      const std::size_t cut = body.find_last_of("\r\n", pos + piece);
      end = cut == std::string_view::npos || cut < pos ? body.find_first_of("\r\n", pos + piece)
                                                       : cut;
      end = end == std::string_view::npos ? body.size() : end + 1;
    }
    const std::string_view part = body.substr(pos, end - pos);
    if (valid_utf8(part)) {
      append_nfc(part, text);
    } else {
      repaired.clear();
      stats.replaced += append_repaired_utf8(part, repaired);
      append_nfc(repaired, text);
    }
    pos = end;
    if (release) release(start + pos);
  }
  return text;
}

}  // namespace genlist::import
