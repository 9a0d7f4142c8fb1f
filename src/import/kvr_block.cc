// Writing blocks genlist reads whole: clean, fitted values behind their prefixes.
#include "import/kvr_block.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/cpu_features.h"
#include "common/html_escape.h"
#include "import/gedcom_line.h"
#include "import/unicode_text.h"

namespace genlist::import {

namespace {

// True for bytes that may start a character not written as it is: a control character (tabs,
// line ends, zero bytes, C1 and bidirectional controls...) or a byte HTML gives a meaning.
bool may_be_rewritten(unsigned char u) {
  return u < 0x20 || u == 0x7F || u == 0xC2 || u == 0xE2 || u == '&' || u == '<' || u == '>';
}

#ifdef __SSE2__
// Bit i set when at[i] may_be_rewritten, for 16 bytes. Some of them may lie past the value read
// (see below), which the address sanitizer would take for a fault.
__attribute__((no_sanitize_address)) unsigned maybe_rewritten_mask(const unsigned char* at) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  auto eq = [b](char c) { return _mm_cmpeq_epi8(b, _mm_set1_epi8(c)); };
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b);
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_or_si128(control, eq('\x7F')), _mm_or_si128(eq('\xC2'), eq('\xE2'))),
      _mm_or_si128(eq('&'), _mm_or_si128(eq('<'), eq('>'))));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Offset of the first byte of `v` that may_be_rewritten, or v.size(). Sixteen bytes at a time
// rather than byte by byte. Most values are shorter than that: their last bytes are read in one
// load too when the sixteen bytes from there lie in one page (which the value's first byte
// shows readable), the bytes past the value left out of the answer.
std::size_t first_maybe_rewritten(std::string_view v) {
  const auto* p = reinterpret_cast<const unsigned char*>(v.data());
  std::size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= v.size(); i += 16) {
    const unsigned mask = maybe_rewritten_mask(p + i);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  constexpr std::uintptr_t kPage = 4096;
  if (i < v.size() && (reinterpret_cast<std::uintptr_t>(p + i) & (kPage - 1)) <= kPage - 16) {
    const unsigned mask = maybe_rewritten_mask(p + i) & ((1u << (v.size() - i)) - 1);
    return mask != 0 ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : v.size();
  }
#endif
  while (i < v.size() && !may_be_rewritten(p[i])) ++i;
  return i;
}

// True when some character of the value is not written as it is. Unless `general`, the bytes
// that cannot start one are skipped in blocks first.
bool needs_rewriting(std::string_view v, bool general) {
  for (std::size_t i = general ? 0 : first_maybe_rewritten(v); i < v.size(); ++i) {
    const auto u = static_cast<unsigned char>(v[i]);
    if (!html_reference(v[i], Quotes::kKept).empty()) return true;
    if ((u < 0x20 || u == 0x7F || u == 0xC2 || u == 0xE2) && blanked_length(v, i) != 0) return true;
  }
  return false;
}

// The value as it is written, before fitting: control characters become blanks (zero bytes go)
// and the three bytes HTML gives a meaning become character references.
std::string_view clean(std::string_view v, std::string& scratch, bool general) {
  if (!needs_rewriting(v, general)) return trim(v);
  scratch.clear();
  for (std::size_t i = 0; i < v.size();) {
    const std::size_t len = blanked_length(v, i);
    if (len == 0) {
      const std::string_view as = html_reference(v[i], Quotes::kKept);
      if (as.empty()) {
        scratch += v[i];
      } else {
        scratch += as;
      }
      ++i;
    } else {
      if (v[i] != '\0') scratch += ' ';
      i += len;
    }
  }
  return trim(scratch);
}

// `cut` moved back to before a character reference it would split. Every '&' of a cleaned value
// starts one.
std::size_t outside_reference(std::string_view v, std::size_t cut) {
  const std::size_t amp = v.substr(0, cut).rfind('&');
  if (amp == std::string_view::npos) return cut;
  return v.substr(amp, cut - amp).find(';') == std::string_view::npos ? amp : cut;
}

// Room for a whole block whose lines are all within their limits: its start and end lines and
// each line's prefix, longest value and line feed, asked for once a block instead of once a
// line.
constexpr std::size_t kBlockRoom = [] {
  std::size_t room = 2 * (kKvrStart.size() + 1);
  for (const KvrLineFormat& line : kKvrLines) room += line.prefix.size() + line.max_value + 1;
  return room;
}();
static_assert(kBlockRoom <= Writer::kMaxReserve);

// Room past a block's lines for copies that write whole 16-byte pieces.
constexpr std::size_t kCopySlack = 16;
static_assert(kBlockRoom + kCopySlack <= Writer::kMaxReserve);

// Writer::copy() 16 bytes at a time: up to 15 bytes are written past the copy (into room the
// caller has), and read past `bytes` where they lie in the page of the piece's first byte (so
// readable), the rest copied as usual, instead of a call of memcpy for every prefix and value.
__attribute__((no_sanitize_address)) char* copy_in_pieces(char* out, std::string_view bytes) {
#ifdef __SSE2__
  constexpr std::uintptr_t kPage = 4096;
  const char* const from = bytes.data();
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; i += 16) {
    if ((reinterpret_cast<std::uintptr_t>(from + i) & (kPage - 1)) > kPage - 16) {
      std::memcpy(out + i, from + i, n - i);
      break;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
  return out + n;
#else
  return Writer::copy(out, bytes);
#endif
}

#ifdef __SSE2__
// The sixteen bytes from a value of at most sixteen, when they lie in the page of its first
// byte (so readable), and the mask of the value's own that may be rewritten; false when they do
// not lie so. Bytes past the value may be read, which the address sanitizer would take for a
// fault.
__attribute__((no_sanitize_address)) bool short_value(std::string_view v, __m128i& bytes,
                                                      unsigned& rewritten) {
  constexpr std::uintptr_t kPage = 4096;
  if (v.empty() || v.size() > 16 ||
      (reinterpret_cast<std::uintptr_t>(v.data()) & (kPage - 1)) > kPage - 16) {
    return false;
  }
  const auto* at = reinterpret_cast<const unsigned char*>(v.data());
  bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  rewritten = maybe_rewritten_mask(at) & ((1u << v.size()) - 1);
  return true;
}
#endif

// A start, end or end-of-data line.
void put_mark(Writer& out, std::string_view mark) {
  out.put(mark);
  out.put(std::string_view("\n"));
}

}  // namespace

BlockChanges write_block(const KvrValues& values, bool masked, Writer& out, std::string& scratch,
                         const KvrValues* instead, std::string* written_id) {
  // Read once a block: PathCap(VectorLevel::kPortable) takes every value byte by byte.
  const bool general = !fast_paths();
  BlockChanges changes;
  char* p = out.reserve(kBlockRoom + kCopySlack);
  // Whether the room has kCopySlack bytes past `end` and the end line (not once more is asked).
  bool slack = !general;
  char* end = p + kBlockRoom - (kKvrEnd.size() + 1);  // the end line always fits after
  p = Writer::copy(p, kKvrStart);
  *p++ = '\n';
  // Unrolled, so that each field's format is known where it is written and each field's
  // branches are their own (docs/performance.md, genlist-import against its I/O floor).
#pragma GCC unroll 20
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    const KvrLineFormat& info = kKvrLines[f];
    const auto field = static_cast<KvrLine>(f);
    // An empty value (most blocks have several) is an empty line, unless a masked first name:
    // written at once.
    if (slack && values[f].empty() && !(masked && field == KvrLine::kFirstName) &&
        info.prefix.size() == 4) {
      std::memcpy(p, info.prefix.data(), 4);
      p[4] = '\n';
      p += 5;
      if (field == KvrLine::kId && written_id != nullptr) written_id->clear();
      continue;
    }
#ifdef __SSE2__
    // A short value written as it is (nothing to rewrite, no blank at its ends to trim, within
    // its limit, no identifier put in its place) goes from one load to one store, without the
    // cleaning's and the copy's own reads of it.
    __m128i bytes;
    unsigned rewritten = 0;
    if (slack && !masked && info.prefix.size() == 4 && short_value(values[f], bytes, rewritten) &&
        rewritten == 0) {
      const std::string_view v = values[f];
      const bool blank_ends =
          v.front() == ' ' || v.front() == '\t' || v.back() == ' ' || v.back() == '\t';
      if (!blank_ends && v.size() <= info.max_value &&
          !(info.identifier && instead != nullptr && !(*instead)[f].empty())) {
        std::memcpy(p, info.prefix.data(), 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), bytes);
        p += 4 + v.size();
        *p++ = '\n';
        if (field == KvrLine::kId && written_id != nullptr) written_id->assign(v);
        continue;
      }
    }
#endif
    std::string_view v;
    if (!masked || kept_when_masked(field)) {
      v = clean(values[f], scratch, general);
    } else if (field == KvrLine::kFirstName) {
      v = kMaskedFirstName;
    }
    // The identifier put in place of one is put in before its length is weighed: a masked
    // person's own may be too long for a link line where its replacement fits.
    if (info.identifier && instead != nullptr && !(*instead)[f].empty() && !v.empty()) {
      v = (*instead)[f];
    }
    if (v.size() > info.max_value) {
      if (info.identifier) {
        ++changes.dropped;
        if (field == KvrLine::kId) changes.id_dropped = true;
        v = {};
      } else {
        ++changes.cut;
        changes.cut_lines |= std::uint32_t{1} << f;
        v = cut_value(v, info.max_value);
      }
    }
    if (field == KvrLine::kId && written_id != nullptr) written_id->assign(v);
    // Lines go into room asked for once a block (every line within its limit fits), more room
    // only for a longer identifier put in place of one.
    const std::size_t size = info.prefix.size() + v.size() + 1;
    if (size > static_cast<std::size_t>(end - p)) {
      out.commit(p);
      p = out.reserve(size + kKvrEnd.size() + 1);
      end = p + size;
      slack = false;
    }
    if (slack) {
      // Every prefix is four bytes: one move rather than a copy in pieces.
      if (info.prefix.size() == 4) {
        std::memcpy(p, info.prefix.data(), 4);
        p += 4;
      } else {
        p = copy_in_pieces(p, info.prefix);
      }
      p = copy_in_pieces(p, v);
    } else {
      p = Writer::copy(p, info.prefix);
      p = Writer::copy(p, v);
    }
    *p++ = '\n';
  }
  p = Writer::copy(p, kKvrEnd);
  *p++ = '\n';
  out.commit(p);
  return changes;
}

void write_end_of_data(Writer& out) {
  put_mark(out, kKvrEndOfData);
}

std::string_view clean_value(std::string_view v, std::string& scratch) {
  return clean(v, scratch, false);
}

std::string_view cut_value(std::string_view cleaned, std::size_t max_value) {
  if (cleaned.size() <= max_value) return cleaned;
  return trim(cleaned.substr(0, outside_reference(cleaned, cut_to_fit(cleaned, max_value))));
}

}  // namespace genlist::import
