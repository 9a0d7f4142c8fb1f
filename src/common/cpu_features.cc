// The processor's vector level, asked once, and the cap over it.
#include "common/cpu_features.h"

#include <atomic>

namespace genlist {

namespace {

constexpr std::uint8_t kUnchosen = 0xFF;
constexpr auto kHighest = static_cast<std::uint8_t>(VectorLevel::kAvx2);
// Constant-initialised, so that whichever unit asks first, at start-up or later, finds them
// either set or to be set, never a value another unit's start-up has yet to compute.
constinit std::atomic<std::uint8_t> chosen{kUnchosen};
constinit std::atomic<std::uint8_t> cap{kHighest};

}  // namespace

bool can_use(VectorLevel level) {
  if (level == VectorLevel::kAvx2) {
#if defined(GENLIST_AVX2_CODE)
    // This may be asked before the run-time library's start-up code has looked at the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
  }
#if !defined(__SSE2__)
  if (level == VectorLevel::kSse2) return false;
#endif
  return true;
}

VectorLevel vector_level() {
  std::uint8_t level = chosen.load(std::memory_order_relaxed);
  if (level == kUnchosen) {
    // Every thread that gets here chooses the same.
    level = 0;
    for (std::uint8_t l = cap.load(std::memory_order_relaxed); l > 0; --l) {
      if (can_use(static_cast<VectorLevel>(l))) {
        level = l;
        break;
      }
    }
    chosen.store(level, std::memory_order_relaxed);
  }
  return static_cast<VectorLevel>(level);
}

bool fast_paths() {
  return cap.load(std::memory_order_relaxed) != static_cast<std::uint8_t>(VectorLevel::kPortable);
}

PathCap::PathCap(VectorLevel most) : before_(cap.load(std::memory_order_relaxed)) {
  cap.store(static_cast<std::uint8_t>(most), std::memory_order_relaxed);
  chosen.store(kUnchosen, std::memory_order_relaxed);
}

PathCap::~PathCap() {
  cap.store(before_, std::memory_order_relaxed);
  chosen.store(kUnchosen, std::memory_order_relaxed);
}

}  // namespace genlist
