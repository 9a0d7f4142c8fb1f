// Which twin of the line scanners a reading takes: the one with SSE2 searches or the portable
// one, chosen once a file from the one switch (common/cpu_features.h), never once a line; and a
// mark, set by every vector scanner made, by which tests see that the switch is obeyed.
#ifndef GENLIST_IMPORT_SCAN_CHOICE_H
#define GENLIST_IMPORT_SCAN_CHOICE_H

#include <atomic>

#include "common/cpu_features.h"

namespace genlist::import {

/// Whether the line scanners' vector twins may be taken; false under PathCap(kPortable).
inline bool vector_scans() {
  return vector_level() >= VectorLevel::kSse2;
}

namespace scan_mark {
// On a cache line of its own and only read once set, so that threads making scanners share it
// without passing it between them.
struct alignas(64) Mark {
  std::atomic<bool> taken{false};
};
inline Mark mark;
}  // namespace scan_mark

/// Notes that a vector scanner was made: a load, and a store only the first time.
inline void note_vector_scan() {
  if (!scan_mark::mark.taken.load(std::memory_order_relaxed)) {
    scan_mark::mark.taken.store(true, std::memory_order_relaxed);
  }
}

/// True when a vector scanner was made since the last forget_vector_scans().
inline bool vector_scans_taken() {
  return scan_mark::mark.taken.load(std::memory_order_relaxed);
}

/// Clears vector_scans_taken(); while no other thread makes scanners (tests).
inline void forget_vector_scans() {
  scan_mark::mark.taken.store(false, std::memory_order_relaxed);
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_SCAN_CHOICE_H
