// Running the pieces of one stage of the import side by side.
#ifndef GENLIST_IMPORT_PARALLEL_H
#define GENLIST_IMPORT_PARALLEL_H

#include <cstddef>
#include <thread>
#include <vector>

namespace genlist::import {

/// Runs fn(k) for every k in [0, count), each on a thread of its own when `threads` allows more
/// than one (callers keep `count` within `threads`), and returns once all have ended.
template <class Fn>
void run_parallel(std::size_t count, unsigned threads, const Fn& fn) {
  if (count <= 1 || threads <= 1) {
    for (std::size_t k = 0; k < count; ++k) fn(k);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (std::size_t k = 0; k < count; ++k) workers.emplace_back([&fn, k] { fn(k); });
  for (std::thread& w : workers) w.join();
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PARALLEL_H
