// The diagnostics channel: the program's name before every message, warnings summarised past a
// limit, and the console report flushed first so the two keep their order.
#include "diagnostics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "writer.h"

namespace genlist {
namespace {

TEST(Diagnostics, MessagesCarryTheProgramName) {
  std::string sink;
  Diagnostics diag("genlist-import", &sink);
  diag.error("cannot read x.ged: No such file or directory");
  diag.warning("x.ged:3: line does not parse");
  diag.finish_warnings();
  EXPECT_EQ(sink,
            "genlist-import: cannot read x.ged: No such file or directory\n"
            "genlist-import: x.ged:3: line does not parse\n");
  EXPECT_EQ(diag.warnings(), 1u);
}

TEST(Diagnostics, WarningsPastTheLimitAreCountedThenSummarised) {
  std::string sink;
  Diagnostics diag("genlist", &sink);
  const std::size_t total = Diagnostics::kMaxShownWarnings + 5;
  for (std::size_t i = 1; i <= total; ++i) diag.warning("w" + std::to_string(i));
  diag.error("an error is never held back");
  diag.finish_warnings();
  std::string expected;
  for (std::size_t i = 1; i <= Diagnostics::kMaxShownWarnings; ++i) {
    expected += "genlist: w" + std::to_string(i) + "\n";
  }
  expected += "genlist: an error is never held back\n";
  expected += "genlist: 5 more warnings not shown\n";
  EXPECT_EQ(sink, expected);
  EXPECT_EQ(diag.warnings(), total);
}

TEST(Diagnostics, FlushesTheReportFirst) {
  // The read end does not block: without the flush the read finds nothing and the test fails
  // there, where a blocking read would wait for ever on a pipe whose write end the test holds.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  {
    Writer console(fds[1]);
    std::string sink;
    Diagnostics diag("genlist", &sink);
    diag.flush_first(&console);
    console.put("report line\n");
    diag.warning("after the report");
    // The report reached the descriptor before the message was made.
    char got[32] = {};
    ASSERT_EQ(::read(fds[0], got, sizeof got), 12);
    EXPECT_EQ(std::string(got), "report line\n");
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace genlist
