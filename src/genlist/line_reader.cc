// Bounded line reads: finding line ends ahead of the reads, with vector compares.
#include "genlist/line_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace genlist {

namespace {

// Bit i set when byte i of the 64 at p is a line feed: the way for processors without vector
// compares, and the one the others are tested against.
inline std::uint64_t line_feeds_scalar(const char* p) {
  std::uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i) mask |= static_cast<std::uint64_t>(p[i] == '\n') << i;
  return mask;
}

#if defined(__SSE2__)
// line_feeds_scalar with 16-byte compares.
__attribute__((always_inline)) inline std::uint64_t line_feeds_sse2(const char* p) {
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    mask |=
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, lf))))
        << (16 * i);
  }
  return mask;
}
#endif

// Writes the offsets of the line feeds one 64-byte step at `from` holds (bit i of `mask` set for
// byte from + i) to `out`, which has room for 64; returns how many there are.
__attribute__((always_inline)) inline std::size_t record_line_ends(std::uint64_t mask,
                                                                   std::size_t from,
                                                                   std::size_t* out) {
  const auto n = static_cast<std::size_t>(__builtin_popcountll(mask));
  // Most steps hold a few line ends: eight slots are written without asking how many there are
  // (there is room), then the rest one by one; a plain loop was slower in whole runs, four
  // slots no faster (docs/performance.md, "Measurements behind the code").
  for (std::size_t i = 0; i < 8; ++i) {
    out[i] = from + static_cast<std::size_t>(__builtin_ctzll(mask | (std::uint64_t{1} << 63)));
    mask &= mask - 1;
  }
  for (std::size_t i = 8; i < n; ++i) {
    out[i] = from + static_cast<std::size_t>(__builtin_ctzll(mask));
    mask &= mask - 1;
  }
  return n;
}

// Appends the offsets of the line feeds in whole 64-byte steps from `from` while there is room
// and the window lasts; returns where it stopped.
template <std::uint64_t (*kMask)(const char*)>
inline std::size_t scan_steps(const char* data, std::size_t from, std::size_t stop,
                              std::size_t* found, std::size_t& count, std::size_t room) {
  while (from + 64 <= stop && count + 64 <= room) {
    count += record_line_ends(kMask(data + from), from, found + count);
    from += 64;
  }
  return from;
}

#if defined(GENLIST_AVX2_CODE)
// scan_steps with 32-byte compares, for processors that have them (docs/performance.md,
// "Measurements behind the code").
__attribute__((target("avx2"))) std::size_t scan_steps_avx2(const char* data, std::size_t from,
                                                            std::size_t stop, std::size_t* found,
                                                            std::size_t& count, std::size_t room) {
  const __m256i lf = _mm256_set1_epi8('\n');
  while (from + 64 <= stop && count + 64 <= room) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + from + 32));
    const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf)));
    const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf)));
    const std::uint64_t mask = static_cast<std::uint64_t>(lo) | static_cast<std::uint64_t>(hi)
                                                                    << 32;
    count += record_line_ends(mask, from, found + count);
    from += 64;
  }
  return from;
}
#endif

using ScanSteps = std::size_t (*)(const char*, std::size_t, std::size_t, std::size_t*, std::size_t&,
                                  std::size_t);

ScanSteps steps_for(VectorLevel level) {
  switch (level) {
    case VectorLevel::kPortable:
      break;
    case VectorLevel::kSse2:
#if defined(__SSE2__)
      return scan_steps<line_feeds_sse2>;
#else
      break;
#endif
    case VectorLevel::kAvx2:
#if defined(GENLIST_AVX2_CODE)
      return scan_steps_avx2;
#else
      break;
#endif
  }
  return scan_steps<line_feeds_scalar>;
}

}  // namespace

void LineReader::top_up() {
  if (scanned_ >= end_) return;
  const std::size_t left = count_ - next_;
  std::memmove(found_, found_ + next_, left * sizeof found_[0]);
  next_ = 0;
  count_ = left;
  // Enough to run ahead of many reads, bounded so that a reader made for a few lines does not
  // look far past them.
  const std::size_t window = std::min(end_ - scanned_, lookahead_);
  const std::size_t stop = scanned_ + window;
  scanned_ = steps_for(scan_)(data_, scanned_, stop, found_, count_, kFound);
  if (scanned_ + 64 > end_ && count_ + 64 <= kFound) {
    // The last bytes, fewer than a step (when there is room for them all).
    for (; scanned_ < end_; ++scanned_) {
      if (data_[scanned_] == '\n') found_[count_++] = scanned_;
    }
  }
}

std::size_t LineReader::scan() {
  // A line longer than the window is scanned on until it ends.
  next_ = count_;
  while (count_ == next_ && scanned_ < end_) top_up();
  return next_ < count_ ? found_[next_] : end_;
}

}  // namespace genlist
