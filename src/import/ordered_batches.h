// Batches of work made by a few threads side by side and used one by one, in order, by the
// thread that started them, each in one of a ring of reused slots.
#ifndef GENLIST_IMPORT_ORDERED_BATCHES_H
#define GENLIST_IMPORT_ORDERED_BATCHES_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace genlist::import {

/// Runs make(b, slot) for every batch b in [0, count) on up to `workers` threads, and
/// use(b, slot) on the calling thread for each b in order as soon as it is made, while later
/// batches are being made. Batch b is made into slots[b % slots.size()], which is used again
/// only once use() is done with it, so the slots bound the memory. The threads wait on the
/// slots' counters (futexes), not in loops. What make() throws stops the run and is thrown
/// here once every thread has ended, use() not being called for that batch or those after it;
/// where no thread can be had, each batch is made and used on the calling thread.
template <class Slot, class Make, class Use>
void run_in_order(std::size_t count, unsigned workers, std::vector<Slot>& slots, const Make& make,
                  const Use& use) {
  const std::size_t ring = slots.size();
  // Per slot: batches made into it so far, and batches used (kStop once the run stops).
  constexpr std::uint32_t kStop = 0xFFFFFFFF;
  struct State {
    std::atomic<std::uint32_t> made{0}, used{0};
    std::exception_ptr failure;
  };
  std::unique_ptr<State[]> state(new State[ring]);
  std::atomic<std::size_t> next{0};
  auto work = [&]() noexcept {
    for (;;) {
      const std::size_t b = next.fetch_add(1, std::memory_order_relaxed);
      if (b >= count) return;
      State& s = state[b % ring];
      const auto turn = static_cast<std::uint32_t>(b / ring);
      for (std::uint32_t u = s.used.load(std::memory_order_acquire); u != turn;
           u = s.used.load(std::memory_order_acquire)) {
        if (u == kStop) return;
        s.used.wait(u, std::memory_order_acquire);
      }
      try {
        make(b, slots[b % ring]);
      } catch (...) {
        s.failure = std::current_exception();
      }
      s.made.store(turn + 1, std::memory_order_release);
      s.made.notify_one();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  for (unsigned t = 0; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads, or none
    }
  }
  if (threads.empty()) {
    for (std::size_t b = 0; b < count; ++b) {
      make(b, slots[b % ring]);
      use(b, slots[b % ring]);
    }
    return;
  }
  std::exception_ptr failure;
  for (std::size_t b = 0; b < count; ++b) {
    State& s = state[b % ring];
    const auto turn = static_cast<std::uint32_t>(b / ring);
    for (std::uint32_t m = s.made.load(std::memory_order_acquire); m != turn + 1;
         m = s.made.load(std::memory_order_acquire)) {
      s.made.wait(m, std::memory_order_acquire);
    }
    if (s.failure) {
      failure = s.failure;
      break;
    }
    try {
      use(b, slots[b % ring]);
    } catch (...) {
      failure = std::current_exception();
      break;
    }
    s.used.store(turn + 1, std::memory_order_release);
    // More than one thread may wait on a slot, each for its own turn.
    s.used.notify_all();
  }
  if (failure) {
    next.store(count);
    for (std::size_t k = 0; k < ring; ++k) {
      state[k].used.store(kStop, std::memory_order_release);
      state[k].used.notify_all();
    }
  }
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_ORDERED_BATCHES_H
