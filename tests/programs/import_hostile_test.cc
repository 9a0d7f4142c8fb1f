// The real genlist-import on files made to make it slow: each is converted at two sizes, and
// its processor time must grow about as the file does (work that grows with the square of the
// file takes 16 times as long for 4 times the file).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "hostile_ged.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::TempDir;

// Processor time of one conversion of `file` in `dir` on one thread, user and system, from the
// kernel's count for the child; the conversion must succeed.
double seconds_to_convert(const TempDir& dir, const std::string& file) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = test::spawn(
      dir.path(), {GENLIST_IMPORT_BINARY, "-f", "--threads", "1", "-o", "out.kvr", file}, null,
      null);
  ::close(null);
  int status = 0;
  struct rusage usage {};
  EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The quickest of three conversions, which a busy machine inflates least.
double best_of_three(const TempDir& dir, const std::string& file) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) best = std::min(best, seconds_to_convert(dir, file));
  return best;
}

TEST(ImportHostile, TimeGrowsAsTheFile) {
  // Sizes at which the quadratic work took seconds at 4n and the linear work takes
  // milliseconds, sanitizers included (docs/performance.md, genlist-import on hostile files).
  const struct {
    std::string_view kind;
    std::size_t n;
  } kCases[] = {{"blanks", 2000}, {"siblings", 20000}, {"sawtooth", 3000}};
  TempDir dir;
  for (const auto& c : kCases) {
    bool found = false;
    for (const auto& kind : hostile_ged::kinds()) {
      if (kind.name != c.kind) continue;
      found = true;
      test::write_file(dir / "small.ged", kind.make(c.n));
      test::write_file(dir / "large.ged", kind.make(4 * c.n));
      const double small = best_of_three(dir, "small.ged");
      const double large = best_of_three(dir, "large.ged");
      // Linear growth is 4 times; the slack covers a busy machine and the program's start, not
      // a square (16 times).
      EXPECT_LE(large, 8 * small + 0.25)
          << c.kind << ": " << small << " s for n = " << c.n << ", " << large << " s for 4n";
    }
    EXPECT_TRUE(found) << c.kind;
  }
}

}  // namespace
}  // namespace genlist::import
