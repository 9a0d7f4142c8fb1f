// Batches made side by side and used in order, and what a failing one does.
#include "import/ordered_batches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace genlist::import {
namespace {

// Runs run_in_order over a small ring of reusable slots: one callback fills the slot for a batch,
// the other then uses it. For several worker counts and ring sizes the tests hold the uses to
// ascending order, one at a time. They also check that an exception thrown while filling comes out
// of the call itself, after just the batches before it were used.
struct Slot {
  std::size_t batch = 0;
  std::string text;
};

TEST(RunInOrder, UsesEveryBatchInOrderWhateverFinishesFirst) {
  for (const unsigned workers : {0u, 1u, 3u, 8u}) {
    for (const std::size_t ring : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      std::vector<Slot> slots(ring);
      std::vector<std::size_t> used;
      std::atomic<int> in_use{0};
      run_in_order(
          50, workers, slots,
          [&](std::size_t b, Slot& s) {
            // Later batches often finish first.
            if (b % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            s.batch = b;
            s.text = "batch " + std::to_string(b);
          },
          [&](std::size_t b, Slot& s) {
            // fetch_add returns the old value, so anything but 0 here means that two uses overlap.
            EXPECT_EQ(in_use.fetch_add(1), 0);
            // Fifty batches share at most five slots, so a slot refilled before its use would show
            // a later number here.
            EXPECT_EQ(s.batch, b);
            EXPECT_EQ(s.text, "batch " + std::to_string(b));
            used.push_back(b);
            in_use.fetch_sub(1);
          });
      ASSERT_EQ(used.size(), 50u) << workers << " " << ring;
      for (std::size_t b = 0; b < used.size(); ++b) EXPECT_EQ(used[b], b);
    }
  }
}

TEST(RunInOrder, AFailureIsThrownHereAndNothingAfterItIsUsed) {
  for (const unsigned workers : {0u, 4u}) {
    std::vector<Slot> slots(3);
    std::vector<std::size_t> used;
    EXPECT_THROW(run_in_order(
                     40, workers, slots,
                     [](std::size_t b, Slot&) {
                       if (b == 17) throw std::runtime_error("batch 17");
                     },
                     [&](std::size_t b, Slot&) { used.push_back(b); }),
                 std::runtime_error);
    // Batches 0 to 16 make 17 uses. The ASSERT leaves the test on a wrong size, so back() is not
    // reached with an empty vector.
    ASSERT_EQ(used.size(), 17u) << workers;
    EXPECT_EQ(used.back(), 16u);
  }
}

}  // namespace
}  // namespace genlist::import
