// Running a stage's pieces side by side: every piece exactly once, however many threads.
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace genlist::import {
namespace {

TEST(RunParallel, EveryPieceOnce) {
  for (const unsigned threads : {0u, 1u, 4u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::thread::id> ran_on(count);
      run_parallel(count, threads, [&](std::size_t k) {
        ++runs[k];
        ran_on[k] = std::this_thread::get_id();
      });
      for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(runs[k].load(), 1) << threads << " threads, piece " << k << " of " << count;
        // One thread, or one piece, runs where it was asked; more use threads of their own.
        EXPECT_EQ(ran_on[k] == std::this_thread::get_id(), threads <= 1 || count == 1)
            << threads << " threads, piece " << k << " of " << count;
      }
    }
  }
}

}  // namespace
}  // namespace genlist::import
