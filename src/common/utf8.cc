// Judging a whole text as UTF-8: byte by byte through utf8_sequence(), or 32 bytes at a time
// where every character takes at most two bytes, as in nearly all names, dates and places.
#include "common/utf8.h"

#include "common/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace genlist {

namespace {

Utf8Kind kind_scalar(const unsigned char* p, std::size_t n, Utf8End end) {
  std::size_t i = skip_ascii(p, 0, n);
  if (i == n) return Utf8Kind::kAscii;
  for (;;) {
    const Utf8Sequence s = utf8_sequence(p + i, n - i);
    // A sequence cut short always reaches the end of the text.
    if (!s.valid)
      return s.cut && end == Utf8End::kMayStopShort ? Utf8Kind::kUtf8 : Utf8Kind::kInvalid;
    i = skip_ascii(p, i + s.size, n);
    if (i == n) return Utf8Kind::kUtf8;
  }
}

#if defined(GENLIST_AVX2_CODE)
// Bytes p[0] to p[31], each with the byte before it: `wrong` takes a bit where they are not
// UTF-8 of one- and two-byte characters (a continuation byte must follow a first byte of two,
// 0xC2 to 0xDF, and nothing else may, and no other byte from 0xC0 up may stand before a byte),
// and with `Seen`, `high` the bytes themselves. Branch-free, so mixed text costs no guesses; the
// measurements are in docs/performance.md, "The character set line".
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

// kind_scalar() 32 bytes at a time for text whose characters take at most two bytes; anything
// else, or a doubt, is left to kind_scalar(). Without `Seen` (the caller asks only whether the
// text is UTF-8), valid text is called kUtf8 even when it is ASCII.
template <bool Seen>
__attribute__((target("avx2"))) Utf8Kind judge_avx2(const unsigned char* u, std::size_t n,
                                                    Utf8End end) {
  if (n <= 32) return kind_scalar(u, n, end);
  const char* p = reinterpret_cast<const char*>(u);
  __m256i wrong = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();
  const char* at = p + 1;
  const char* const stop = p + n;
  for (; stop - at >= 128; at += 128) {
    judge32<Seen>(at, wrong, high);
    judge32<Seen>(at + 32, wrong, high);
    judge32<Seen>(at + 64, wrong, high);
    judge32<Seen>(at + 96, wrong, high);
  }
  for (; stop - at >= 32; at += 32) judge32<Seen>(at, wrong, high);
  // The last bytes, some of them judged twice.
  if (at < stop) judge32<Seen>(stop - 32, wrong, high);
  // The first byte is judged only as the one before the next, the last only after the one
  // before.
  if (!_mm256_testz_si256(wrong, wrong) || (u[0] & 0xC0) == 0x80 || u[n - 1] >= 0xC0) {
    return kind_scalar(u, n, end);
  }
  if constexpr (!Seen) return Utf8Kind::kUtf8;
  return _mm256_movemask_epi8(high) != 0 ? Utf8Kind::kUtf8 : Utf8Kind::kAscii;
}
#endif

}  // namespace

Utf8Kind utf8_kind(std::string_view text, Utf8End end) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#if defined(GENLIST_AVX2_CODE)
  if (vector_level() == VectorLevel::kAvx2) return judge_avx2<true>(p, text.size(), end);
#endif
  return kind_scalar(p, text.size(), end);
}

bool valid_utf8(std::string_view text, Utf8End end) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
#if defined(GENLIST_AVX2_CODE)
  if (vector_level() == VectorLevel::kAvx2) {
    return judge_avx2<false>(p, text.size(), end) != Utf8Kind::kInvalid;
  }
#endif
  return kind_scalar(p, text.size(), end) != Utf8Kind::kInvalid;
}

bool is_ascii(std::string_view text) {
  return ascii_prefix(text) == text.size();
}

std::size_t ascii_prefix(std::string_view text) {
  return skip_ascii(reinterpret_cast<const unsigned char*>(text.data()), 0, text.size());
}

}  // namespace genlist
