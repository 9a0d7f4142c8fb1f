// The page's character set. Data files carry no declaration of their own: a file made by the
// importer is UTF-8, a hand-made one may be Latin-1 or an old code page. Text that is valid UTF-8
// and not plain ASCII is taken for UTF-8; anything else leaves the page as it always was, for the
// browser to guess.
#include "genlist/page_charset.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "genlist/listing.h"
#include "genlist/record_table.h"

namespace genlist {

namespace {

// The fields whose text the page shows; the sex only picks a picture.
constexpr KvrLine kPageText[] = {KvrLine::kId,   KvrLine::kFirstName,  KvrLine::kMiddleName,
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

enum class Kind { kAscii, kUtf8, kInvalid };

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

}  // namespace

bool is_utf8_to_its_end(std::string_view text) {
  return kind_of(text) != Kind::kInvalid;
}

// Measured on a million generated individuals, names in six languages: judged in a pass of its
// own after the reading, the records cost a sixth to a third more time, since the bytes come from
// memory once more; judged here, as each is stored, about a seventh (docs/performance.md).
void PageCharset::add(const StoredShown& stored) {
  if (other_) return;
  Kind kind = stored_kind(stored);
  if (kind == Kind::kAscii) return;
  // Bytes beyond ASCII in the slots may lie outside the texts, so until one text is known to hold
  // one, such a record is judged by the rule itself, as is any record the slots leave in doubt.
  if (kind == Kind::kInvalid || !beyond_ascii_) kind = record_kind(stored);
  if (kind == Kind::kInvalid) other_ = true;
  if (kind == Kind::kUtf8) beyond_ascii_ = true;
}

bool page_text_is_utf8(const RecordTable& table) {
  return table.page_charset().is_utf8();
}

}  // namespace genlist
