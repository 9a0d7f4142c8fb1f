// The vector level every fast path takes, and the one switch that caps it for the tests.
#include "common/cpu_features.h"

#include <gtest/gtest.h>

namespace genlist {
namespace {

TEST(CpuFeatures, TheLevelIsTheHighestThereIsWithinTheCap) {
  EXPECT_TRUE(can_use(VectorLevel::kPortable));
  const VectorLevel level = vector_level();
  EXPECT_TRUE(can_use(level));
  if (can_use(VectorLevel::kAvx2)) {
    EXPECT_EQ(level, VectorLevel::kAvx2);
  }
  EXPECT_TRUE(fast_paths());
  {
    const PathCap sse2(VectorLevel::kSse2);
    EXPECT_EQ(vector_level(),
              can_use(VectorLevel::kSse2) ? VectorLevel::kSse2 : VectorLevel::kPortable);
    EXPECT_TRUE(fast_paths());
    {
      const PathCap portable(VectorLevel::kPortable);
      EXPECT_EQ(vector_level(), VectorLevel::kPortable);
      EXPECT_FALSE(fast_paths());
    }
    // Each cap gives back the one before it.
    EXPECT_TRUE(fast_paths());
    EXPECT_NE(vector_level(), VectorLevel::kAvx2);
  }
  EXPECT_EQ(vector_level(), level);
  EXPECT_TRUE(fast_paths());
}

}  // namespace
}  // namespace genlist
