// Normal form C, UTF-8 validity and repair, and grapheme-cluster cuts, over
// utf8proc; the all-ASCII paths are plain scans so big files stay fast.
#include "import/unicode_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace genlist::import {
namespace {

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The decoded character at p[i] (a byte >= 0x80) in cp; its length, or 0 when it is not valid
// UTF-8.
std::size_t decode_at(const unsigned char* p, std::size_t i, std::size_t n, char32_t& cp) {
  const Utf8Sequence s = utf8_sequence(p + i, n - i);
  if (!s.valid) return 0;
  cp = s.code_point;
  return s.size;
}

// Index of the first character at or after i that normal form C might change,
// or n. Lead bytes below 0xCC start the two-byte characters below U+0300,
// which are all inert, so most Western European names cost no lookup at all.
std::size_t find_nfc_candidate(const unsigned char* p, std::size_t i, std::size_t n) {
  for (;;) {
    i = skip_ascii(p, i, n);
    if (i == n) return n;
    if (p[i] >= 0xC2 && p[i] < 0xCC) {
      i = std::min(i + 2, n);
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = decode_at(p, i, n, cp);
    if (len == 0 || !nfc_inert(cp)) return i;
    i += len;
  }
}

// Normal form C of one run at a time, through one buffer that grows to the
// longest run, since an allocation per call (utf8proc_map) made decomposed text
// slower (docs/performance.md, "Measurements behind the code").
class Normalizer {
 public:
  void append(std::string_view line, std::string& out) {
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE);
    const auto* in = reinterpret_cast<const utf8proc_uint8_t*>(line.data());
    const auto in_len = static_cast<utf8proc_ssize_t>(line.size());
    utf8proc_ssize_t count = 0;
    for (;;) {
      count = utf8proc_decompose(in, in_len, buffer_.data(),
                                 static_cast<utf8proc_ssize_t>(buffer_.size()), options);
      // One spare element: re-encoding ends the text with a zero byte.
      if (count < 0 || static_cast<std::size_t>(count) < buffer_.size()) break;
      buffer_.resize(static_cast<std::size_t>(count) + 1);
    }
    const utf8proc_ssize_t bytes =
        count < 0 ? count : utf8proc_reencode(buffer_.data(), count, options);
    if (bytes < 0) {
      // Only invalid UTF-8 fails here; callers repair first, so keep the bytes.
      out.append(line);
      return;
    }
    out.append(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::size_t>(bytes));
  }

 private:
  std::vector<utf8proc_int32_t> buffer_ = std::vector<utf8proc_int32_t>(256);
};

// The non-starters (combining class above 0) that begin and end a character's canonical
// decomposition; `all` when it has nothing else.
struct NonStarters {
  int leading = 0, trailing = 0;
  bool all = false;
};

NonStarters non_starters(char32_t cp) {
  const auto code = static_cast<utf8proc_int32_t>(cp);
  NonStarters ns;
  if (utf8proc_get_property(code)->decomp_seqindex == UINT16_MAX) {
    // No decomposition: the character alone.
    const bool mark = utf8proc_get_property(code)->combining_class != 0;
    ns.leading = ns.trailing = mark ? 1 : 0;
    ns.all = mark;
    return ns;
  }
  utf8proc_int32_t parts[16];
  const utf8proc_ssize_t count = utf8proc_decompose_char(
      code, parts, 16, static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE), nullptr);
  const auto n = static_cast<int>(std::clamp<utf8proc_ssize_t>(count, 0, 16));
  auto mark = [&parts](int k) { return utf8proc_get_property(parts[k])->combining_class != 0; };
  while (ns.leading < n && mark(ns.leading)) ++ns.leading;
  while (ns.trailing < n && mark(n - 1 - ns.trailing)) ++ns.trailing;
  ns.all = ns.leading == n;
  return ns;
}

}  // namespace

void append_code_point(char32_t cp, std::string& out) {
  utf8proc_uint8_t bytes[4];
  const utf8proc_ssize_t n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), bytes);
  out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

void append_nfc(std::string_view utf8, std::string& out) {
  const unsigned char* p = bytes_of(utf8);
  const std::size_t n = utf8.size();
  Normalizer normalizer;
  std::size_t pos = 0;
  while (pos < n) {
    const std::size_t hit = find_nfc_candidate(p, pos, n);
    if (hit == n) break;
    // An inert character has class 0 and composes with nothing before it, so
    // text splits before it without changing its normal form: only the run
    // from the inert character before the hit up to the next inert one is
    // normalised (everything from pos to the hit is inert), far faster than whole
    // lines (docs/performance.md, "Measurements behind the code").
    std::size_t start = hit;
    if (start > pos) {
      do --start;
      while (start > pos && (p[start] & 0xC0) == 0x80);
    }
    out.append(utf8.substr(pos, start - pos));
    std::size_t piece = start;  // the part of the run not yet normalised
    int marks = 0;              // non-starters in a row, counted as they decompose
    if (start < hit) {
      char32_t cp = p[start];
      if (cp >= 0xC0 && decode_at(p, start, n, cp) != 0) marks = non_starters(cp).trailing;
    }
    std::size_t end = hit;
    while (end < n) {
      char32_t cp = p[end];
      std::size_t len = 1;
      if (cp >= 0x80) len = decode_at(p, end, n, cp);
      if (len == 0) {
        len = 1;  // invalid: utf8proc then keeps the run as it is
        marks = 0;
      } else if (end > hit && nfc_inert(cp)) {
        break;
      } else if (cp >= 0xC0) {
        const NonStarters ns = non_starters(cp);
        // Sorting the marks of one character takes time that grows with the square of their
        // number (docs/performance.md, "Measurements behind the code"). Beyond the limit a
        // grapheme joiner starts a new run, as the stream-safe text format has it.
        if (marks + ns.leading > kMaxNonStarters) {
          normalizer.append(utf8.substr(piece, end - piece), out);
          out.append(kGraphemeJoinerUtf8);
          piece = end;
          marks = 0;
        }
        marks = ns.all ? marks + ns.leading : ns.trailing;
      } else {
        marks = 0;
      }
      end += len;
    }
    normalizer.append(utf8.substr(piece, end - piece), out);
    pos = end;
  }
  out.append(utf8.substr(pos));
}

std::string to_nfc(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  append_nfc(utf8, out);
  return out;
}

bool nfc_inert(char32_t cp) {
  // Below U+0300 nothing changes, and every character that composes with the
  // one before it is U+0300 or above.
  if (cp < 0x300) return true;
  if (cp >= 0x10000) return false;
  // Beyond that, a table built once from utf8proc: class 0 and kept as it is by
  // normal form C, within scripts whose class-0 characters are never the second
  // half of a composition (Indic vowel signs and Hangul jamo are, so they stay
  // out). The test over every code point holds this to utf8proc's data. With
  // it, Greek and Cyrillic names are passed on unnormalised several times as
  // fast (docs/performance.md, "Measurements behind the code").
  static const std::vector<bool> table = [] {
    std::vector<bool> t(0x10000, false);
    const char32_t ranges[][2] = {
        {0x300, 0x900}, {0x1E00, 0x2C00}, {0x3000, 0xA000}, {0xAC00, 0xD7A4}};
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE);
    for (const char32_t* range : ranges) {
      for (char32_t c = range[0]; c < range[1]; ++c) {
        const auto code = static_cast<utf8proc_int32_t>(c);
        if (utf8proc_get_property(code)->combining_class != 0) continue;
        utf8proc_int32_t parts[8];
        utf8proc_ssize_t n = utf8proc_decompose_char(code, parts, 8, options, nullptr);
        if (n > 0 && n <= 8) n = utf8proc_normalize_utf32(parts, n, options);
        t[c] = n == 1 && parts[0] == code;
      }
    }
    return t;
  }();
  return table[cp];
}

bool nfc_unchanged(std::string_view utf8) {
  return find_nfc_candidate(bytes_of(utf8), 0, utf8.size()) == utf8.size();
}

std::size_t append_repaired_utf8(std::string_view bytes, std::string& out) {
  const unsigned char* p = bytes_of(bytes);
  const std::size_t n = bytes.size();
  std::size_t replaced = 0;
  std::size_t i = 0;
  std::size_t copied = 0;  // bytes before this index are already in out
  for (;;) {
    i = skip_ascii(p, i, n);
    if (i == n) break;
    const Utf8Sequence seq = utf8_sequence(p + i, n - i);
    if (seq.valid) {
      i += seq.size;
      continue;
    }
    out.append(bytes.substr(copied, i - copied));
    out.append(kReplacementUtf8);
    ++replaced;
    // The longest start of a character is one mark, so "\xE2\x82" is one U+FFFD, not two.
    i += seq.size;
    copied = i;
  }
  out.append(bytes.substr(copied));
  return replaced;
}

std::size_t blanked_length(std::string_view s, std::size_t i) {
  const auto byte = [s](std::size_t k) {
    return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u;
  };
  const unsigned b = byte(i);
  if (b < 0x20 || b == 0x7F) return i < s.size() ? 1 : 0;
  if (b == 0xC2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9F) return 2;  // U+0080-U+009F
  if (b == 0xE2 && byte(i + 1) == 0x80 && byte(i + 2) >= 0xA8 && byte(i + 2) <= 0xAE) {
    return 3;  // U+2028-U+202E: line and paragraph separators, embeddings and overrides
  }
  if (b == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) >= 0xA6 && byte(i + 2) <= 0xA9) {
    return 3;  // U+2066-U+2069: isolates
  }
  return 0;
}

bool blanked_cut_short(std::string_view s, std::size_t i) {
  const std::size_t rest = i < s.size() ? s.size() - i : 0;
  if (rest == 0 || rest > 2) return false;
  const auto b = static_cast<unsigned char>(s[i]);
  if (rest == 1) return b == 0xC2 || b == 0xE2;
  const auto next = static_cast<unsigned char>(s[i + 1]);
  return b == 0xE2 && (next == 0x80 || next == 0x81);
}

Utf8Census utf8_census(std::string_view bytes, std::vector<std::size_t>* offsets,
                       std::size_t max_offsets) {
  const unsigned char* p = bytes_of(bytes);
  const std::size_t n = bytes.size();
  Utf8Census census;
  for (std::size_t i = skip_ascii(p, 0, n); i < n; i = skip_ascii(p, i, n)) {
    const Utf8Sequence seq = utf8_sequence(p + i, n - i);
    if (seq.valid) {
      ++census.multibyte;
      i += seq.size;
      continue;
    }
    if (offsets != nullptr && census.invalid < max_offsets) offsets->push_back(i);
    ++census.invalid;
    i += seq.size;
  }
  return census;
}

std::size_t cut_to_fit(std::string_view utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8.size();
  const unsigned char* p = bytes_of(utf8);
  // Two ASCII characters always have a cluster boundary between them, except CR LF.
  auto ascii_boundary = [&](std::size_t i) {
    return i == 0 || (p[i] < 0x80 && p[i - 1] < 0x80 && !(p[i - 1] == '\r' && p[i] == '\n'));
  };
  if (ascii_boundary(max_bytes)) return max_bytes;
  // Walk clusters from the nearest earlier point known to be a boundary, so a
  // long name costs only the stretch of non-ASCII text around the cut.
  std::size_t start = max_bytes;
  while (start > 0 && !ascii_boundary(start)) --start;
  std::size_t best = start;
  std::size_t i = start;
  utf8proc_int32_t prev = -1;
  utf8proc_int32_t state = 0;
  while (i < utf8.size()) {
    const Utf8Sequence seq = utf8_sequence(p + i, utf8.size() - i);
    auto cp = static_cast<utf8proc_int32_t>(seq.code_point);
    std::size_t len = seq.size;
    if (!seq.valid) {
      // A stray byte stands alone: a cut on either side of it splits nothing real.
      len = 1;
      cp = -1;
    }
    const bool boundary = prev < 0 || cp < 0 || utf8proc_grapheme_break_stateful(prev, cp, &state);
    if (boundary) {
      if (i > max_bytes) break;
      best = i;
    }
    if (cp < 0) state = 0;
    prev = cp;
    i += len;
  }
  if (i <= max_bytes) best = i;
  return best;
}

}  // namespace genlist::import
