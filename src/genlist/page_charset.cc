// The page's character set. Data files carry no declaration of their own: a file made by the
// importer is UTF-8, a hand-made one may be Latin-1 or an old code page. Text that is valid UTF-8
// and not plain ASCII is taken for UTF-8; anything else leaves the page as it always was, for the
// browser to guess.
#include "genlist/page_charset.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "genlist/line_reader.h"
#include "genlist/listing.h"
#include "genlist/record_table.h"

namespace genlist {

namespace {

// The fields whose text the page shows; the sex only picks a picture.
constexpr KvrLine kPageText[] = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                                 KvrLine::kSurname, KvrLine::kBirthDate, KvrLine::kDeathDate};

// The index of the first byte of 0x80 or above at or after `i`, or `n`: eight bytes at a time,
// since almost all text is ASCII.
std::size_t skip_ascii(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if ((word & kHigh) != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(word & kHigh)) / 8;
      }
    }
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

using Kind = TextKind;

// What bytes are: ASCII, UTF-8 beyond ASCII (the last sequence may stop short), or neither.
Kind kind_of(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = skip_ascii(p, 0, n);
  if (i == n) return Kind::kAscii;
  for (;;) {
    // The lead byte gives the length and the range of the second byte that keeps the sequence
    // short-form, outside the surrogates and at most U+10FFFF.
    const unsigned char lead = p[i];
    if (lead < 0xC2 || lead > 0xF4) return Kind::kInvalid;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0xE0) {
      length = 2;
    } else if (lead < 0xF0) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    for (std::size_t k = 1; k < length; ++k) {
      if (i + k == n) return Kind::kUtf8;  // cut short at the end, as a line cut to fit leaves it
      const unsigned char c = p[i + k];
      if (c < low || c > high) return Kind::kInvalid;
      low = 0x80;
      high = 0xBF;
    }
    i = skip_ascii(p, i + length, n);
    if (i == n) return Kind::kUtf8;
  }
}

Kind kind_of_bytes(const char* p, std::size_t n) {
  return kind_of(std::string_view(p, n));
}

bool valid_bytes(const char* p, std::size_t n) {
  return kind_of(std::string_view(p, n)) != Kind::kInvalid;
}

#if defined(__x86_64__) && defined(__GNUC__)
// kind_of() 32 bytes at a time, for text whose characters take at most two bytes, without a
// branch on the bytes; anything else, or a doubt, is left to kind_of(). Each byte is judged with
// the one before it: a continuation byte (0x80 to 0xBF) must follow a first byte of two (0xC2 to
// 0xDF) and nothing else may, and no other byte from 0xC0 up may stand before it. Measured
// against the same judgement of each record's texts in the listing's loop: see
// docs/performance.md.
// Bytes p[0] to p[31], each with the byte before it: `wrong` takes a bit where they are not UTF-8
// of one- and two-byte characters, and with `Seen`, `high` the bytes themselves.
template <bool Seen>
__attribute__((target("avx2"), always_inline)) inline void judge32(const char* p, __m256i& wrong,
                                                                   __m256i& high) {
  // Signed: less 0x42, 0xC2..0xDF are the only bytes below -98; 0x80..0xBF are -128..-65.
  const __m256i lead_below = _mm256_set1_epi8(-98);
  const __m256i shift = _mm256_set1_epi8(-0x42);
  const __m256i cont_below = _mm256_set1_epi8(-64);
  const __m256i to_c0 = _mm256_set1_epi8(static_cast<char>(0xBF));
  const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
  const __m256i lead = _mm256_cmpgt_epi8(lead_below, _mm256_add_epi8(before, shift));
  // Not zero where the byte before is 0xC0 or above.
  const __m256i above = _mm256_subs_epu8(before, to_c0);
  const __m256i cont = _mm256_cmpgt_epi8(cont_below, bytes);
  // Zero where a first byte of two stands before a continuation byte (`lead` and `cont` all
  // ones, `above` lost in the or) or where neither stands and the byte before is below 0xC0.
  wrong = _mm256_or_si256(wrong, _mm256_xor_si256(_mm256_or_si256(cont, above), lead));
  if constexpr (Seen) high = _mm256_or_si256(high, bytes);
}

// kind_of() 32 bytes at a time for text whose characters take at most two bytes, without a branch
// on the bytes; anything else, or a doubt, is left to kind_of(). Without `Seen` (the caller needs
// only whether the text is UTF-8), valid text is called kUtf8 even when it is ASCII. Measured
// (callgrind): 37 instructions for 128 bytes of the listing's entries, 34 a record, where the
// judgement of each record's lines in the listing's loop took 64 (docs/performance.md).
template <bool Seen>
__attribute__((target("avx2"))) Kind judge_avx2(const char* p, std::size_t n) {
  if (n <= 32) return kind_of_bytes(p, n);
  __m256i wrong = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();
  const char* at = p + 1;
  const char* const end = p + n;
  for (; end - at >= 128; at += 128) {
    judge32<Seen>(at, wrong, high);
    judge32<Seen>(at + 32, wrong, high);
    judge32<Seen>(at + 64, wrong, high);
    judge32<Seen>(at + 96, wrong, high);
  }
  for (; end - at >= 32; at += 32) judge32<Seen>(at, wrong, high);
  // The last bytes, some of them judged twice.
  if (at < end) judge32<Seen>(end - 32, wrong, high);
  // The first byte is judged only as the one before the next, the last only after the one before.
  const auto first = static_cast<unsigned char>(p[0]);
  const auto last = static_cast<unsigned char>(p[n - 1]);
  if (!_mm256_testz_si256(wrong, wrong) || (first & 0xC0) == 0x80 || last >= 0xC0) {
    return kind_of_bytes(p, n);
  }
  if constexpr (!Seen) return Kind::kUtf8;
  return _mm256_movemask_epi8(high) != 0 ? Kind::kUtf8 : Kind::kAscii;
}

Kind kind_avx2(const char* p, std::size_t n) {
  return judge_avx2<true>(p, n);
}

bool valid_avx2(const char* p, std::size_t n) {
  return judge_avx2<false>(p, n) != Kind::kInvalid;
}
#endif

// A block of 16 bytes as bit masks, bit i for byte i.
struct BlockMasks {
  std::uint32_t high;  // 0x80 and above
  std::uint32_t cont;  // continuation bytes, 0x80 to 0xBF
  std::uint32_t lead;  // first bytes of two-byte sequences, 0xC2 to 0xDF
};

inline BlockMasks block_masks(const char* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed compares: 0x80..0xBF are -128..-65, 0xC2..0xDF are -62..-33.
  const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));
  const __m128i lead =
      _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
  return {static_cast<std::uint32_t>(_mm_movemask_epi8(v)),
          static_cast<std::uint32_t>(_mm_movemask_epi8(cont)),
          static_cast<std::uint32_t>(_mm_movemask_epi8(lead))};
#else
  BlockMasks m{0, 0, 0};
  for (unsigned i = 0; i < 16; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    m.high |= static_cast<std::uint32_t>(c >= 0x80) << i;
    m.cont |= static_cast<std::uint32_t>(c >= 0x80 && c <= 0xBF) << i;
    m.lead |= static_cast<std::uint32_t>(c >= 0xC2 && c <= 0xDF) << i;
  }
  return m;
#endif
}

// kind_of() for text whose characters take at most two bytes, as in most names and dates, without
// a branch on the bytes (measured on a million generated individuals: 1.02 s for the run against
// 1.15 s with kind_of() alone): a continuation byte must follow each lead byte and no other. The
// text ends at or before `hi`, and the 16 bytes before `hi` may be read as well; kInvalid means
// only kind_of() can tell.
Kind short_kind(const char* p, std::size_t n, const char* hi) {
  std::uint32_t high = 0, bad = 0, carry = 0;
  auto step = [&](BlockMasks m, unsigned width) {
    const std::uint32_t keep = width == 16 ? 0xFFFFu : (1u << width) - 1;
    m.high &= keep;
    m.cont &= keep;
    m.lead &= keep;
    high |= m.high;
    bad |= (m.cont ^ (((m.lead << 1) | carry) & keep)) | (m.high & ~m.cont & ~m.lead);
    carry = (m.lead >> (width - 1)) & 1;
  };
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) step(block_masks(p + i), 16);
  if (i < n) {
    // The last bytes: a block from them when it stays within bounds, else the block that ends
    // at `hi`, shifted to them.
    const char* at = p + i;
    const char* block = at + 16 <= hi ? at : hi - 16;
    BlockMasks m = block_masks(block);
    const auto shift = static_cast<unsigned>(at - block);
    m.high >>= shift;
    m.cont >>= shift;
    m.lead >>= shift;
    step(m, static_cast<unsigned>(n - i));
  }
  // A lead byte left over at the very end is a sequence cut short there, which is allowed.
  if (bad != 0) return Kind::kInvalid;
  return high != 0 ? Kind::kUtf8 : Kind::kAscii;
}

// The rule itself on one record's shown text.
Kind record_kind(const StoredShown& s) {
  Kind kind = Kind::kAscii;
  for (const KvrLine f : kPageText) {
    const Kind k = kind_of(clean_field(f, s[f], s.may_hold_zero));
    if (k == Kind::kInvalid) return k;
    if (k == Kind::kUtf8) kind = k;
  }
  return kind;
}

// What a record's stored shown slots say without cleaning them: kAscii or kUtf8 when the page
// text must be so, kInvalid when only the rule itself can tell. The slots from the identifier
// to the birth date usually follow each other, so they are judged as one run of bytes: valid
// UTF-8 there and in the death date's slot makes every text in them valid that starts on a
// character's first byte, since a text is its slot after the prefix, up to a byte that is ASCII.
Kind stored_kind(const StoredShown& s) {
  for (std::size_t k = 0; k + 1 < kShownCount - 1; ++k) {
    if (s.slot[k + 1].data() != s.slot[k].data() + s.slot[k].size()) return Kind::kInvalid;
  }
  const std::string_view death = s[KvrLine::kDeathDate];
  const char* lo = s.slot[0].data();
  const char* run_end = s.slot[kShownCount - 2].data() + s.slot[kShownCount - 2].size();
  const char* hi = death.data() + death.size();
  if (lo == nullptr || death.data() < run_end || hi - lo < 16) return Kind::kInvalid;
  Kind run = short_kind(lo, static_cast<std::size_t>(run_end - lo), hi);
  if (run == Kind::kInvalid)
    run = kind_of(std::string_view(lo, static_cast<std::size_t>(run_end - lo)));
  Kind last = short_kind(death.data(), death.size(), hi);
  if (last == Kind::kInvalid) last = kind_of(death);
  if (run == Kind::kInvalid || last == Kind::kInvalid) return Kind::kInvalid;
  if (run == Kind::kAscii && last == Kind::kAscii) return Kind::kAscii;
  bool inside = false;
  for (const std::string_view slot : s.slot) {
    inside |= slot.size() > 4 && (static_cast<unsigned char>(slot[4]) & 0xC0) == 0x80;
  }
  return inside ? Kind::kInvalid : Kind::kUtf8;
}

// The quick judgement. The identifier and the three names lie in the 64 bytes from the
// identifier line's start, and the two dates in the 32 bytes that end each of their slots, as in
// nearly every record: their bytes are classed with vector compares, bit i of each mask for byte
// i, and judged with a few operations on the masks, without a branch on the bytes.
struct NameMasks {
  std::uint64_t high;  // 0x80 and above
  std::uint64_t cont;  // continuation bytes, 0x80 to 0xBF
  std::uint64_t lead;  // first bytes of two-byte sequences, 0xC2 to 0xDF
  std::uint64_t feed;  // line feeds
};

NameMasks name_masks_scalar(const char* p) {
  NameMasks m{0, 0, 0, 0};
  for (unsigned i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    m.high |= static_cast<std::uint64_t>(c >= 0x80) << i;
    m.cont |= static_cast<std::uint64_t>(c >= 0x80 && c <= 0xBF) << i;
    m.lead |= static_cast<std::uint64_t>(c >= 0xC2 && c <= 0xDF) << i;
    m.feed |= static_cast<std::uint64_t>(c == '\n') << i;
  }
  return m;
}

std::uint32_t high_scalar(const char* p) {
  std::uint32_t m = 0;
  for (unsigned i = 0; i < 32; ++i) m |= static_cast<std::uint32_t>(p[i] < 0) << i;
  return m;
}

#if defined(__SSE2__)
__attribute__((always_inline)) inline NameMasks name_masks_sse2(const char* p) {
  NameMasks m{0, 0, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    const char* at = p + 16 * i;
    const BlockMasks b = block_masks(at);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto feed =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    m.high |= static_cast<std::uint64_t>(b.high) << (16 * i);
    m.cont |= static_cast<std::uint64_t>(b.cont) << (16 * i);
    m.lead |= static_cast<std::uint64_t>(b.lead) << (16 * i);
    m.feed |= static_cast<std::uint64_t>(feed) << (16 * i);
  }
  return m;
}

__attribute__((always_inline)) inline std::uint32_t high_sse2(const char* p) {
  const auto low = static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  const auto high = static_cast<std::uint32_t>(
      _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))));
  return low | high << 16;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// -64, -98, -0x42 and line feeds, 32 of each.
alignas(32) constexpr std::array<std::array<char, 32>, 4> kNameConstants = [] {
  std::array<std::array<char, 32>, 4> k{};
  for (std::size_t i = 0; i < 32; ++i) {
    k[0][i] = -64;
    k[1][i] = -98;
    k[2][i] = -0x42;
    k[3][i] = '\n';
  }
  return k;
}();

__attribute__((target("avx2"), always_inline)) inline std::uint64_t pair_mask(__m256i a,
                                                                              __m256i b) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32;
}

__attribute__((target("avx2"), always_inline)) inline NameMasks name_masks_avx2(const char* p) {
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  // Signed compares: 0x80..0xBF are -128..-65; less 0x42, 0xC2..0xDF are the only bytes below -98.
  // The constants come from memory: made from immediates they took a quarter of the instructions.
  // The empty asm hides the table's contents from the optimiser, which otherwise builds them from
  // immediates after all (8 instructions a record more, callgrind).
  const auto* k = reinterpret_cast<const __m256i*>(kNameConstants.data());
  asm("" : "+r"(k));
  const __m256i cont = _mm256_load_si256(k);
  const __m256i lead = _mm256_load_si256(k + 1);
  const __m256i shift = _mm256_load_si256(k + 2);
  const __m256i feed = _mm256_load_si256(k + 3);
  return {pair_mask(a, b), pair_mask(_mm256_cmpgt_epi8(cont, a), _mm256_cmpgt_epi8(cont, b)),
          pair_mask(_mm256_cmpgt_epi8(lead, _mm256_add_epi8(a, shift)),
                    _mm256_cmpgt_epi8(lead, _mm256_add_epi8(b, shift))),
          pair_mask(_mm256_cmpeq_epi8(a, feed), _mm256_cmpeq_epi8(b, feed))};
}

__attribute__((target("avx2"), always_inline)) inline std::uint32_t high_avx2(const char* p) {
  return static_cast<std::uint32_t>(
      _mm256_movemask_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))));
}
#endif

// Where the quick judgement looks: the 64 bytes from the identifier line's start, whose bits 4 up
// to the sex line's start hold the identifier and the names, and the 32 bytes that end each date
// slot. `fits` is false when a text lies outside them or the bytes do not reach that far.
struct QuickWindows {
  const char* names;
  std::uint64_t keep;    // the bits of the names' lines after the identifier's prefix
  std::size_t birth_at;  // where the birth date's window starts, from `names`
  unsigned birth_size;
  std::size_t death_at;  // and the death date's
  unsigned death_size;
  bool fits;
};

// The slots that were read lie in one buffer in the order of their lines, each from a line's
// start, as the reads leave them; the death date's slot ends at least 64 bytes after the identifier
// line's start, so every window read lies within the record's bytes.
__attribute__((always_inline)) inline QuickWindows quick_windows(const StoredShown& s) {
  const auto lo = reinterpret_cast<std::uintptr_t>(s.slot[0].data());
  const auto sex = reinterpret_cast<std::uintptr_t>(s.slot[4].data());
  const std::string_view b = s.slot[5];
  const std::string_view d = s.slot[6];
  const auto birth_end = reinterpret_cast<std::uintptr_t>(b.data()) + b.size();
  const auto death_end = reinterpret_cast<std::uintptr_t>(d.data()) + d.size();
  const std::uintptr_t names = sex - lo;  // 4 to 64 when it fits
  // A read that found no input left gives an empty slot that points nowhere: its place says
  // nothing of where the record's bytes end.
  const bool fits = b.data() != nullptr && d.data() != nullptr && names - 4 <= 60 &&
                    ((b.size() | d.size()) & ~std::size_t{31}) == 0 &&
                    birth_end - lo - 32 <= death_end - lo - 32 && death_end - lo >= 64;
  return {s.slot[0].data(),
          (~std::uint64_t{0} >> ((64 - names) & 63)) & ~std::uint64_t{15},
          birth_end - lo - 32,
          static_cast<unsigned>(b.size()),
          death_end - lo - 32,
          static_cast<unsigned>(d.size()),
          fits};
}

// The judgement on the masks. A text starts 4 bytes into its line; a line starts at the
// identifier line's start or after a line feed. With the first bytes of two-byte sequences that
// stand last in a prefix struck out, a continuation byte that starts a text has no first byte
// before it: every text is valid when each continuation byte follows a first byte, each first
// byte is followed by a continuation byte and no other byte is 0x80 or above.
__attribute__((always_inline)) inline QuickVerdict quick_judge(const QuickWindows& w, NameMasks m,
                                                               std::uint32_t birth_high,
                                                               std::uint32_t death_high) {
  const std::uint64_t lead = m.lead & ~((m.feed << 4) | 8);
  const std::uint64_t names_bad = ((m.cont ^ (lead << 1)) | (m.high & ~(m.cont | lead))) & w.keep;
  // The dates' slots are bits 32 - size to 31 of their windows; dates beyond ASCII are left to
  // the rest of the judgement.
  const std::uint64_t dates_high = (static_cast<std::uint64_t>(birth_high) >> (32 - w.birth_size)) |
                                   (static_cast<std::uint64_t>(death_high) >> (32 - w.death_size));
  if ((names_bad | dates_high) != 0) return QuickVerdict::kUnsure;
  return (m.high & w.keep) != 0 ? QuickVerdict::kUtf8 : QuickVerdict::kAscii;
}

QuickVerdict quick_scalar(const StoredShown& s) {
  const QuickWindows w = quick_windows(s);
  if (!w.fits) return QuickVerdict::kUnsure;
  return quick_judge(w, name_masks_scalar(w.names), high_scalar(w.names + w.birth_at),
                     high_scalar(w.names + w.death_at));
}

#if defined(__SSE2__)
QuickVerdict quick_sse2(const StoredShown& s) {
  const QuickWindows w = quick_windows(s);
  if (!w.fits) return QuickVerdict::kUnsure;
  return quick_judge(w, name_masks_sse2(w.names), high_sse2(w.names + w.birth_at),
                     high_sse2(w.names + w.death_at));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) QuickVerdict quick_avx2(const StoredShown& s) {
  const QuickWindows w = quick_windows(s);
  if (!w.fits) return QuickVerdict::kUnsure;
  return quick_judge(w, name_masks_avx2(w.names), high_avx2(w.names + w.birth_at),
                     high_avx2(w.names + w.death_at));
}
#endif

// The rest of the judgement, for the records the quick look leaves: a function of its own, so
// that the usual call saves no registers (25 instructions a record).
[[gnu::noinline]] void judge_rest(const StoredShown& stored, bool& beyond_ascii, bool& other) {
  Kind kind = stored_kind(stored);
  if (kind == Kind::kAscii) return;
  // Bytes beyond ASCII in the slots may lie outside the texts, so until one text is known to hold
  // one, such a record is judged by the rule itself, as is any record the slots leave in doubt.
  if (kind == Kind::kInvalid || !beyond_ascii) kind = record_kind(stored);
  if (kind == Kind::kInvalid) other = true;
  if (kind == Kind::kUtf8) beyond_ascii = true;
}

using QuickLook = QuickVerdict (*)(const StoredShown&);

QuickLook quick_for(LineEndScan scan) {
  switch (scan) {
    case LineEndScan::kScalar:
      break;
    case LineEndScan::kSse2:
#if defined(__SSE2__)
      return quick_sse2;
#else
      break;
#endif
    case LineEndScan::kAvx2:
#if defined(__x86_64__) && defined(__GNUC__)
      return quick_avx2;
#else
      break;
#endif
  }
  return quick_scalar;
}

using KindOf = Kind (*)(const char*, std::size_t);
using ValidOf = bool (*)(const char*, std::size_t);

KindOf kind_for(LineEndScan scan) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (scan == LineEndScan::kAvx2) return kind_avx2;
#else
  (void)scan;
#endif
  return kind_of_bytes;
}

ValidOf valid_for(LineEndScan scan) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (scan == LineEndScan::kAvx2) return valid_avx2;
#else
  (void)scan;
#endif
  return valid_bytes;
}

}  // namespace

TextKind text_kind(std::string_view text, LineEndScan scan) {
  return kind_for(scan)(text.data(), text.size());
}

bool is_utf8_to_its_end(std::string_view text, LineEndScan scan) {
  return valid_for(scan)(text.data(), text.size());
}

PageCharset::Joined PageCharset::fastest_joined() {
  return kind_for(fastest_scan());
}

PageCharset::Valid PageCharset::fastest_valid() {
  return valid_for(fastest_scan());
}

bool PageCharset::add_joined(std::string_view joined) {
  if (other_) return true;
  // Once the page text is known to hold a byte beyond ASCII, only whether it is valid counts.
  if (beyond_ascii_) return valid_(joined.data(), joined.size());
  const TextKind kind = joined_(joined.data(), joined.size());
  if (kind == TextKind::kInvalid) return false;
  if (kind == TextKind::kUtf8) beyond_ascii_ = true;
  return true;
}

QuickVerdict quick_verdict(const StoredShown& stored, LineEndScan scan) {
  return quick_for(scan)(stored);
}

PageCharset::Quick PageCharset::fastest_quick() {
  return quick_for(fastest_scan());
}

bool is_utf8_to_its_end(std::string_view text) {
  return kind_of(text) != Kind::kInvalid;
}

// Measured on a million generated individuals, names in six languages: judged in a pass of its
// own after the reading, the records cost a sixth to a third more time, since the bytes come from
// memory once more; judged here, as each is stored, by the run of slots alone, 13% more (430
// instructions a record, callgrind); with the quick look first, 2.7% more time and 117
// instructions a record against 2,213 for the whole run; later, 121, and with its constants kept
// in memory 113 (+5.1%, docs/performance.md).
void PageCharset::add(const StoredShown& stored) {
  if (other_) return;
  const QuickVerdict quick = quick_(stored);
  if (quick == QuickVerdict::kAscii || (quick == QuickVerdict::kUtf8 && beyond_ascii_)) return;
  judge_rest(stored, beyond_ascii_, other_);
}

bool page_text_is_utf8(const RecordTable& table) {
  return table.page_charset().is_utf8();
}

}  // namespace genlist
