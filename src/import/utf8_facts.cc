// The character-set stage's questions answered in one read, in pieces side by side.
#include "import/utf8_facts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "common/cpu_features.h"
#include "common/utf8.h"
#include "import/parallel.h"
#include "import/unicode_text.h"

namespace genlist::import {

namespace {

bool continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// Whether each two-byte character (U+0080 to U+07FF) is inert in normal form C, as nfc_inert
// says, asked once: Greek and Cyrillic text is mostly such characters from U+0300 on.
const std::array<bool, 0x800>& two_byte_inert() {
  static const std::array<bool, 0x800> table = [] {
    std::array<bool, 0x800> t{};
    for (char32_t cp = 0x80; cp < 0x800; ++cp) t[cp] = nfc_inert(cp);
    return t;
  }();
  return table;
}

// Facts of one character that is not a plain two-byte one below U+0300, at p[i].
// Returns its length, or 0 when it is invalid.
std::size_t rare_character(const unsigned char* p, std::size_t i, std::size_t n, bool& nfc) {
  const Utf8Sequence s = utf8_sequence(p + i, n - i);
  if (!s.valid) return 0;
  if (nfc && !nfc_unchanged(std::string_view(reinterpret_cast<const char*>(p + i), s.size))) {
    nfc = false;
  }
  return s.size;
}

#if defined(GENLIST_AVX2_CODE)
// The sixteen-byte loop of utf8_facts() on 32 bytes at a time, for as long as every block is of
// the kind that loop takes whole; from `i`, with `carry` as it keeps it; returns where it
// stopped, the rest left to that loop. Measured in docs/performance.md, "genlist-import against
// its I/O floor" (the character-set read).
__attribute__((target("avx2"))) std::size_t wide_blocks(const unsigned char* p, std::size_t i,
                                                        std::size_t n, unsigned& carry_io,
                                                        Utf8Facts& f,
                                                        const std::array<bool, 0x800>& inert) {
  // In registers: through the references, each block stored and loaded them again.
  std::uint32_t carry = carry_io;
  bool ascii = f.ascii, nfc = f.nfc;
  // The CRs of the blocks taken, gathered without a branch and asked once at the end.
  __m256i crs = _mm256_setzero_si256();
  const __m256i cr = _mm256_set1_epi8('\r');
  while (i + 32 <= n) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
    // No branch for a block of ASCII: in text that mixes such blocks with letters beyond, the
    // processor often guessed it wrong (docs/performance.md, as above).
    const __m256i lead = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(-63)),
                                          _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), v));
    const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v);
    const auto leads = static_cast<std::uint32_t>(_mm256_movemask_epi8(lead));
    const auto conts = static_cast<std::uint32_t>(_mm256_movemask_epi8(cont));
    // two_byte_block()'s test, written out: through the call the compiler rebuilt constants in
    // the loop (docs/performance.md, "Measurements behind the code").
    if ((leads | conts) != high || ((leads << 1) | carry) != conts) break;
    std::uint32_t looked_up = leads & static_cast<std::uint32_t>(_mm256_movemask_epi8(
                                          _mm256_cmpgt_epi8(v, _mm256_set1_epi8(-53))));
    if (nfc && looked_up != 0) {
      // As in the sixteen-byte loop: a lead at the block's end is looked up with the next
      // block's first byte, which only the text's end lacks.
      if ((looked_up & 0x80000000u) != 0 && i + 32 >= n) break;
      for (; looked_up != 0; looked_up &= looked_up - 1) {
        const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(looked_up));
        nfc = nfc && inert[((p[at] & 0x1Fu) << 6) | (p[at + 1] & 0x3Fu)];
      }
    }
    carry = leads >> 31;
    ascii = ascii && high == 0;
    crs = _mm256_or_si256(crs, _mm256_cmpeq_epi8(v, cr));
    i += 32;
  }
  carry_io = carry;
  f.ascii = ascii;
  f.nfc = nfc;
  f.no_cr = f.no_cr && _mm256_testz_si256(crs, crs) != 0;
  return i;
}
#endif

}  // namespace

Utf8Facts utf8_facts(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  Utf8Facts f;
  std::size_t i = 0;
  unsigned carry = 0;  // the last block ended with the lead byte of a character below U+0300
  // Asked once: each call checks that the table is made, which costs instructions.
  const std::array<bool, 0x800>& inert = two_byte_inert();
  const VectorLevel level = vector_level();
  [[maybe_unused]] const bool narrow = level >= VectorLevel::kSse2;
#if defined(GENLIST_AVX2_CODE)
  const bool wide = level == VectorLevel::kAvx2;
  // After the wide loop stopped, two blocks of the sixteen-byte loop take over its block of 32
  // bytes before it goes on.
  const std::size_t narrow_blocks = wide ? 2 : std::numeric_limits<std::size_t>::max();
#else
  const std::size_t narrow_blocks = std::numeric_limits<std::size_t>::max();
#endif
  for (;;) {
#if defined(GENLIST_AVX2_CODE)
    if (wide) i = wide_blocks(p, i, n, carry, f, inert);
#endif
#ifdef __SSE2__
    // Sixteen bytes at a time, as long as every byte of 0x80 and above belongs to a two-byte
    // character (a lead byte 0xC2 to 0xDF, then one continuation byte): those are valid, the
    // ones below U+0300 (leads below 0xCC, nearly all a Western European file has) never change
    // in normal form C nor compose with what precedes them, and the others are looked up in a
    // table made once from nfc_inert, where utf8proc for each character from U+0300 took three
    // times as long (docs/performance.md, "genlist-import against its I/O floor").
    bool back_to_wide = false;
    __m128i crs = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8('\r');
    for (std::size_t blocks = 0; narrow && i + 16 <= n; ++blocks) {
      if (blocks == narrow_blocks) {
        back_to_wide = true;
        break;
      }
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
      if ((high | carry) == 0) {
        crs = _mm_or_si128(crs, _mm_cmpeq_epi8(v, cr));
        i += 16;
        continue;
      }
      // As signed bytes, two-byte leads 0xC2 to 0xDF are -62 to -33, those from 0xCC on
      // -52 and up, and continuations -128 to -65.
      const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)),
                                         _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
      const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
      const auto leads = static_cast<unsigned>(_mm_movemask_epi8(lead));
      const auto conts = static_cast<unsigned>(_mm_movemask_epi8(cont));
      if (!two_byte_block(high, leads, conts, carry, 0xFFFFu)) break;
      unsigned looked_up =
          leads & static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(v, _mm_set1_epi8(-53))));
      if (f.nfc && looked_up != 0) {
        // A lead at the block's end has its continuation in the next block, which is read for
        // the look-up before that block shows it a continuation: if it is not, the text is not
        // valid UTF-8, and the next block finds that out, so what the look-up said of normal
        // form C does not count. Only at the text's end is there no next byte: byte by byte
        // then, rather than for every such block, which Greek text has often
        // (docs/performance.md, "genlist-import against its I/O floor").
        if ((looked_up & 0x8000u) != 0 && i + 16 >= n) break;
        for (; looked_up != 0; looked_up &= looked_up - 1) {
          const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(looked_up));
          const unsigned cp = ((p[at] & 0x1Fu) << 6) | (p[at + 1] & 0x3Fu);
          if (!inert[cp]) f.nfc = false;
        }
      }
      carry = leads >> 15;
      f.ascii = false;
      crs = _mm_or_si128(crs, _mm_cmpeq_epi8(v, cr));
      i += 16;
    }
    f.no_cr = f.no_cr && _mm_movemask_epi8(crs) == 0;
    if (back_to_wide) continue;
#endif
    // Byte by byte from the start of the character the block's bytes begin, to the block's end.
    const std::size_t stop = std::min(n, i + 16);
    i -= carry;
    carry = 0;
    while (i < stop) {
      if (p[i] < 0x80) {
        if (p[i] == '\r') f.no_cr = false;
        ++i;
        continue;
      }
      f.ascii = false;
      if (p[i] >= 0xC2 && p[i] < 0xE0 && i + 1 < n && continuation(p[i + 1])) {
        if (p[i] >= 0xCC && !inert[((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu)]) {
          f.nfc = false;
        }
        i += 2;
        continue;
      }
      const std::size_t len = rare_character(p, i, n, f.nfc);
      if (len == 0) {
        f.valid = false;
        f.nfc = false;
        f.no_cr = false;
        return f;
      }
      i += len;
    }
    if (i >= n) return f;
  }
}

Utf8Facts utf8_facts_by_parts(std::string_view bytes) {
  // The shared checks, whatever the vector level: the twin holds the fast one to them.
  Utf8Facts f;
  f.ascii = is_ascii(bytes);
  f.valid = valid_utf8(bytes);
  f.nfc = f.valid && nfc_unchanged(bytes);
  f.no_cr = f.valid && bytes.find('\r') == std::string_view::npos;
  return f;
}

const Utf8Facts& Utf8Judge::facts(std::string_view bytes) {
  if (known_ && bytes.data() == data_ && bytes.size() == size_) return facts_;
  const std::vector<std::string_view> parts = pieces_after_line_feeds(bytes, threads_);
  const bool by_parts = !fast_paths();
  std::vector<Utf8Facts> found(parts.size());
  run_parallel(parts.size(), threads_, [&](std::size_t k) {
    found[k] = by_parts ? utf8_facts_by_parts(parts[k]) : utf8_facts(parts[k]);
  });
  facts_ = Utf8Facts{};
  for (const Utf8Facts& f : found) {
    facts_.ascii = facts_.ascii && f.ascii;
    facts_.valid = facts_.valid && f.valid;
    facts_.nfc = facts_.nfc && f.nfc;
    facts_.no_cr = facts_.no_cr && f.no_cr;
  }
  data_ = bytes.data();
  size_ = bytes.size();
  known_ = true;
  return facts_;
}

}  // namespace genlist::import
