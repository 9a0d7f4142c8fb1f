// The input file's check that it stayed as it was opened.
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
