// The site's directory is never one the current directory (where the data file is) lies in.
#include "genlist/site_directory.h"

#include <gtest/gtest.h>

#include "support/test_util.h"

namespace genlist {
namespace {

TEST(SiteDirectory, KnowsTheDirectoriesTheCurrentOneLiesIn) {
  test::TempDir elsewhere;
  const struct {
    std::string dir;
    bool holds;
  } cases[] = {{".", true},
               {"./", true},
               {"..", true},
               {"/", true},
               {elsewhere.path(), false},
               {elsewhere / "absent", false},
               {"/dev/null", false}};
  for (const auto& c : cases) EXPECT_EQ(holds_current_directory(c.dir), c.holds) << c.dir;
}

}  // namespace
}  // namespace genlist
