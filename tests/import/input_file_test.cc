// The input file whole in memory: mapped files, empty files, failures by errno, and pages
// handed back that still read the same.
#include "import/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/test_util.h"

namespace genlist::import {
namespace {

TEST(InputFile, ReadsWholeFiles) {
  test::TempDir dir;
  std::string big;
  for (int i = 0; big.size() < 3 * 65536 + 17; ++i)
    big += "1 NOTE line " + std::to_string(i) + "\n";
  test::write_file(dir / "big.ged", big);
  test::write_file(dir / "empty.ged", "");

  InputFile in;
  ASSERT_EQ(in.open(dir / "big.ged"), 0);
  EXPECT_EQ(in.bytes(), big);
  in.release(big.size() / 2);
  in.release(big.size() / 4);  // less than before: nothing more to give back
  in.release(big.size() + 4096);
  EXPECT_EQ(in.bytes(), big) << "released pages must read back the same";
  in.close();
  EXPECT_TRUE(in.bytes().empty());

  ASSERT_EQ(in.open(dir / "empty.ged"), 0);
  EXPECT_TRUE(in.bytes().empty());
}

TEST(InputFile, ReadsPipes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = "0 HEAD\n0 TRLR\n";
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  InputFile in;
  EXPECT_EQ(in.open("/proc/self/fd/" + std::to_string(fds[0])), 0);
  ::close(fds[0]);
  EXPECT_EQ(in.bytes(), text);
}

TEST(InputFile, FailuresGiveTheirErrno) {
  test::TempDir dir;
  InputFile in;
  EXPECT_EQ(in.open(dir / "missing.ged"), ENOENT);
  EXPECT_EQ(in.open(dir.path()), EISDIR);
}

// Whatever rewrites the file after it was opened is seen, a rewrite that sets its modification
// time back included; a pipe has nothing to compare.
TEST(InputFile, ChangesAfterOpeningAreSeen) {
  struct Case {
    const char* name;
    void (*change)(const std::string& path);
    bool unchanged;
  } cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"one byte rewritten, the modification time set back",
       [](const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_EQ(::pwrite(fd, "X", 1, 3), 1);
         ::close(fd);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       },
       false},
      {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 4), 0); },
       false},
      {"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::write_file(dir / "a.ged", "0 HEAD\n0 TRLR\n");
    InputFile in;
    ASSERT_EQ(in.open(dir / "a.ged"), 0);
    test::wait_for_the_clock();
    c.change(dir / "a.ged");
    EXPECT_EQ(in.unchanged(), c.unchanged) << c.name;
  }
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  InputFile in;
  ASSERT_EQ(in.open("/proc/self/fd/" + std::to_string(fds[0])), 0);
  ::close(fds[0]);
  EXPECT_TRUE(in.unchanged());
}

}  // namespace
}  // namespace genlist::import
