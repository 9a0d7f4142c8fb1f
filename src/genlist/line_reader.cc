// Bounded line reads: finding line ends ahead of the reads, with vector compares.
#include "genlist/line_reader.h"

#include <algorithm>
#include <atomic>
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
  // Most steps hold a few line ends: write eight slots without asking how many there are
  // (there is room), then the rest one by one. Over a plain loop this saves 5% of genlist's
  // user time on a million individuals with 32-byte compares and 9% with 16-byte ones (25
  // alternated runs, medians of the pairs' ratios); four slots did no better than eight. In the
  // micro-benchmark's line reads alone, on data in the cache, the plain loop is faster.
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

#if defined(__x86_64__) && defined(__GNUC__)
// scan_steps with 32-byte compares, for processors that have them: genlist on a million
// individuals takes 8 to 10% less user time than with 16-byte compares (25 alternated runs,
// medians of the pairs' ratios), the micro-benchmark's line reads 20% less.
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

ScanSteps steps_for(LineEndScan scan) {
  switch (scan) {
    case LineEndScan::kScalar:
      break;
    case LineEndScan::kSse2:
#if defined(__SSE2__)
      return scan_steps<line_feeds_sse2>;
#else
      break;
#endif
    case LineEndScan::kAvx2:
#if defined(__x86_64__) && defined(__GNUC__)
      return scan_steps_avx2;
#else
      break;
#endif
  }
  return scan_steps<line_feeds_scalar>;
}

// No way chosen yet.
constexpr std::uint8_t kUnchosen = 0xFF;
// The way fastest_scan() gives, set the first time it is asked for. Constant-initialised, so that
// whichever unit asks first, at start-up or later, finds it either set or to be set, never a
// value that another unit's start-up has yet to compute.
constinit std::atomic<std::uint8_t> chosen_scan{kUnchosen};

}  // namespace

bool can_scan(LineEndScan scan) {
#if defined(__x86_64__) && defined(__GNUC__)
  // This may be asked before the run-time library's start-up code has looked at the processor.
  __builtin_cpu_init();
  if (scan == LineEndScan::kAvx2) return __builtin_cpu_supports("avx2");
#else
  if (scan == LineEndScan::kAvx2) return false;
#endif
#if !defined(__SSE2__)
  if (scan == LineEndScan::kSse2) return false;
#endif
  return true;
}

LineEndScan fastest_scan() {
  std::uint8_t chosen = chosen_scan.load(std::memory_order_relaxed);
  if (chosen == kUnchosen) {
    // Every thread that gets here chooses the same.
    LineEndScan scan = LineEndScan::kScalar;
    for (const LineEndScan way : {LineEndScan::kAvx2, LineEndScan::kSse2}) {
      if (can_scan(way)) {
        scan = way;
        break;
      }
    }
    chosen = static_cast<std::uint8_t>(scan);
    chosen_scan.store(chosen, std::memory_order_relaxed);
  }
  return static_cast<LineEndScan>(chosen);
}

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
