#include "common/built_manual.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_util.h"

namespace genlist {
namespace {

TEST(BuiltManual, FoundBesideTheProgramOrOneDirectoryUp) {
  test::TempDir dir;
  const std::string root = dir.path();
  std::filesystem::create_directories(root + "/import");
  std::filesystem::create_directories(root + "/man");
  test::write_file(root + "/man/genlist.1", ".TH GENLIST 1\n");
  test::write_file(root + "/man/genlist-import.1", ".TH GENLIST-IMPORT 1\n");
  // genlist in the build tree's top, genlist-import one directory down.
  EXPECT_EQ(built_manual_page(root + "/genlist", "genlist.1"), root + "/man/genlist.1");
  EXPECT_EQ(built_manual_page(root + "/import/genlist-import", "genlist-import.1"),
            root + "/man/genlist-import.1");
  // An installed program has none beside it, nor does a page that was not built.
  EXPECT_EQ(built_manual_page(root + "/import/genlist", "idata.kvr.5"), "");
  EXPECT_EQ(built_manual_page("/usr/bin/genlist", "genlist.1"), "");
  // A directory of that name is no page.
  std::filesystem::create_directories(root + "/import/man/genlist.1");
  EXPECT_EQ(built_manual_page(root + "/import/genlist", "genlist.1"), root + "/man/genlist.1");
}

}  // namespace
}  // namespace genlist
