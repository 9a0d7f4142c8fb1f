// Decoding the input at most once: not at all for UTF-8 already in normal form C, piece by
// piece for other UTF-8 so the input's pages can go behind it.
#include "decoded_text.h"

#include <algorithm>

#include "unicode_text.h"

namespace genlist::import {

std::string_view decode_text(std::string_view bytes, const Detection& how, DecodeStats& stats,
                             std::string& storage, const ReleaseInput& release, std::size_t piece) {
  storage.clear();
  if (how.charset != Charset::kUtf8) {
    storage = decode_to_utf8(bytes, how, stats);
    if (release) release(bytes.size());
    return storage;
  }
  const std::size_t start = std::min(how.bom_size, bytes.size());
  const std::string_view body = bytes.substr(start);
  if (valid_utf8(body) && nfc_unchanged(body)) return body;
  std::string& text = storage;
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
