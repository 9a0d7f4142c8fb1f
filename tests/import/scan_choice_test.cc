// The choice of the line scanners' twins follows the one switch, and the mark tells whether a
// vector twin was made.
#include "import/scan_choice.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/cpu_features.h"
#include "import/lf_line_scanner.h"
#include "import/line_scanner.h"

namespace genlist::import {
namespace {

TEST(ScanChoice, VectorTwinsUnlessCappedToPortable) {
  EXPECT_EQ(vector_scans(), can_use(VectorLevel::kSse2));
  {
    const PathCap cap(VectorLevel::kPortable);
    EXPECT_FALSE(vector_scans());
  }
  const PathCap cap(VectorLevel::kSse2);
  EXPECT_EQ(vector_scans(), can_use(VectorLevel::kSse2));
}

TEST(ScanChoice, OnlyAVectorTwinMarks) {
  constexpr std::string_view kText = "0 HEAD\n0 TRLR\n";
  forget_vector_scans();
  (void)LineScanner<false>(kText);
  (void)LfLineScanner<false>(kText);
  EXPECT_FALSE(vector_scans_taken());
  (void)LineScanner<true>(kText);
  EXPECT_TRUE(vector_scans_taken());
  forget_vector_scans();
  EXPECT_FALSE(vector_scans_taken());
  (void)LfLineScanner<true>(kText);
  EXPECT_TRUE(vector_scans_taken());
  forget_vector_scans();
}

}  // namespace
}  // namespace genlist::import
