// The pictures: found where the package or the build tree keeps them, and put beside a data file,
// added where missing, never replaced, every problem told and the run going on.
#include "common/pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

using test::TempDir;

// Names are joined in the order given, not sorted: male.gif stays ahead of female.gif.
TEST(Pictures, SummaryWords) {
  EXPECT_EQ(pictures_added({}), "");
  EXPECT_EQ(pictures_added({"female.gif"}), "female.gif added beside it");
  EXPECT_EQ(pictures_added({"male.gif", "female.gif"}), "male.gif and female.gif added beside it");
}

TEST(Pictures, AddedWhereMissingAndNeverReplaced) {
  TempDir dir;
  std::filesystem::create_directories(dir / "share");
  std::filesystem::create_directories(dir / "data");
  test::write_file(dir / "share/male.gif", "M picture");
  test::write_file(dir / "share/female.gif", "F picture");
  // Its contents differ from the copy in share, so an overwrite would show when the file is read
  // back below.
  test::write_file(dir / "data/female.gif", "my own");

  std::string messages;
  Diagnostics diag("genlist-import", &messages);
  // The second argument names the data file, which is never created here: only its directory
  // counts, so the pictures land in data. The result lists just what this call added, hence
  // male.gif alone.
  EXPECT_EQ(add_pictures(dir / "share", dir / "data/idata.kvr", diag),
            std::vector<std::string_view>{"male.gif"});
  EXPECT_EQ(messages, "");
  EXPECT_EQ(test::read_file(dir / "data/male.gif"), "M picture");
  EXPECT_EQ(test::read_file(dir / "data/female.gif"), "my own");
  // Both there now: nothing to do, nothing read.
  EXPECT_TRUE(add_pictures(dir / "nowhere", dir / "data/idata.kvr", diag).empty());
  EXPECT_EQ(messages, "");
}

TEST(Pictures, ProblemsAreToldAndTheRestGoesOn) {
  TempDir dir;
  std::filesystem::create_directories(dir / "share");
  test::write_file(dir / "share/male.gif", "M picture");
  std::string messages;
  Diagnostics diag("genlist-import", &messages);
  // The share directory holds no female.gif, so one picture fails while the other is still added
  // and returned.
  EXPECT_EQ(add_pictures(dir / "share", dir / "idata.kvr", diag),
            std::vector<std::string_view>{"male.gif"});
  EXPECT_EQ(messages, "genlist-import: cannot read " + dir / "share/female.gif" +
                          ": No such file or directory; " + dir / "female.gif" + " is not added\n");
  messages.clear();
  // An empty source directory gives one message per picture. The sub directory does not exist
  // either, yet the messages speak only of the source, so that problem is found before the
  // target's.
  EXPECT_TRUE(add_pictures("", dir / "sub/idata.kvr", diag).empty());
  EXPECT_EQ(messages,
            "genlist-import: cannot find where the pictures are kept (the program's own path is "
            "unknown); " +
                dir / "sub/male.gif" +
                " is not added\n"
                "genlist-import: cannot find where the pictures are kept (the program's own path "
                "is unknown); " +
                dir / "sub/female.gif" + " is not added\n");
  messages.clear();
  EXPECT_TRUE(add_pictures(dir / "share", dir / "no/such/idata.kvr", diag).empty());
  // The 28 characters are exactly the length of the expected text. Only this start and the end of
  // the path are matched, which leaves the wording between them open.
  EXPECT_EQ(messages.substr(0, 28), "genlist-import: cannot write");
  EXPECT_NE(messages.find("no/such/male.gif: No such file or directory\n"), std::string::npos)
      << messages;
  // Diagnostics holds back warnings past its limit but never errors, so a count of zero shows that
  // these messages cannot be hidden that way.
  EXPECT_EQ(diag.warnings(), 0u) << "shown whatever the warnings before them";
}

TEST(Pictures, FoundBesideTheRunningProgram) {
  const std::string found = installed_picture_dir();
  // readlink writes no terminating zero. The zeroed buffer and the size less one guarantee that
  // one follows the path.
  char exe[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  const std::string own(exe);
  EXPECT_EQ(found, own.substr(0, own.rfind('/') + 1) + GENLIST_PICTURE_DIR);
  // The order matters, as find_picture takes the first directory that has the picture: the
  // installed place comes before the build tree's.
  EXPECT_EQ(picture_dirs(), (std::vector<std::string>{found, own.substr(0, own.rfind('/') + 1) +
                                                                 GENLIST_BUILD_PICTURE_DIR}));
}

// genlist, at the top of the build tree, finds the build tree's copies by its second path.
TEST(Pictures, BuildTreeCopiesFoundFromGenlistsDirectory) {
  // The path is worked out from genlist's own location, because picture_dirs() in this process
  // would start from the test program's directory.
  const std::string genlist = GENLIST_BINARY;
  const std::string copies =
      genlist.substr(0, genlist.rfind('/') + 1) + GENLIST_BUILD_PICTURE_DIR + "/";
  for (const std::string_view name : kPictureNames) {
    // Two empty reads would compare equal below, so emptiness is ruled out first.
    EXPECT_FALSE(test::read_file(copies + std::string(name)).empty()) << name;
    EXPECT_EQ(test::read_file(copies + std::string(name)),
              test::read_file(std::string(GENLIST_SOURCE_DIR) + "/examples/" + std::string(name)))
        << name;
  }
}

TEST(Pictures, FirstDirectoryHoldingThePictureWins) {
  TempDir dir;
  for (const char* sub : {"a", "b", "c"}) std::filesystem::create_directories(dir / sub);
  test::write_file(dir / "b/male.gif", "b");
  test::write_file(dir / "c/male.gif", "c");
  std::filesystem::create_directories(dir / "a/female.gif");  // a directory is no picture
  test::write_file(dir / "c/female.gif", "c");
  const std::vector<std::string> dirs{dir / "a", dir / "b", dir / "c"};
  EXPECT_EQ(find_picture("male.gif", dirs), dir / "b/male.gif");
  EXPECT_EQ(find_picture("female.gif", dirs), dir / "c/female.gif");
  // A result that is not empty is therefore no proof that the picture exists.
  EXPECT_EQ(find_picture("none.gif", dirs), dir / "a/none.gif") << "none: the first named";
  // Without directories there is no first one to fall back on, so the result is empty.
  EXPECT_EQ(find_picture("male.gif", {}), "");
}

}  // namespace
}  // namespace genlist
