// The diagnostics channel: the program's name before every message, warnings summarised past a
// limit, and the console report flushed first so the two keep their order.
#include "common/diagnostics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/writer.h"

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
  diag.info("information is neither held back nor counted");
  std::string expected;
  for (std::size_t i = 1; i <= Diagnostics::kMaxShownWarnings; ++i) {
    expected += "genlist: w" + std::to_string(i) + "\n";
  }
  expected += "genlist: an error is never held back\n";
  expected += "genlist: 5 more warnings not shown\n";
  expected += "genlist: information is neither held back nor counted\n";
  EXPECT_EQ(sink, expected);
  EXPECT_EQ(diag.warnings(), total);
}

// Nothing a terminal acts on reaches it: ESC, BEL and the other C0 controls, DEL, C1 controls
// (CSI among them), bytes that are not UTF-8 (a terminal in an 8-bit mode reads 0x9B as CSI),
// and what reorders or breaks the line.
TEST(Diagnostics, MessagesAreSafeForTheConsole) {
  struct Case {
    std::string_view message, shown;
  };
  static const Case kCases[] = {
      {"plain text, S\u00F8ren and \u20AC", "plain text, S\u00F8ren and \u20AC"},
      {"title \x1B]0;owned\x07 clear \x1B[2J", "title \\x1b]0;owned\\x07 clear \\x1b[2J"},
      {"cr\rtab\tlf\ndel\x7F", "cr\\rtab\\tlf\\x0adel\\x7f"},
      {std::string_view("zero\0byte", 9), "zero\\x00byte"},
      {"csi \xC2\x9B"
       "2J nel \xC2\x85 \xC2\x80 \xC2\x9F \xC2\xA0",
       "csi \\u009b2J nel \\u0085 \\u0080 \\u009f \xC2\xA0"},
      {"raw \x9B"
       "2J, \xE9t\xE9, cut \xE2\x82",
       "raw \\x9b2J, \\xe9t\\xe9, cut \\xe2\\x82"},
      {"bidi \xE2\x80\xAE"
       "drowssap\xE2\x80\xAC \xE2\x81\xA6"
       "x\xE2\x81\xA9 ls \xE2\x80\xA8 ps \xE2\x80\xA9",
       "bidi \\u202edrowssap\\u202c \\u2066x\\u2069 ls \\u2028 ps \\u2029"},
      {"kept \xE2\x80\xA7 \xE2\x80\xAF \xE2\x81\xAA",
       "kept \xE2\x80\xA7 \xE2\x80\xAF \xE2\x81\xAA"},
      {"quoted already \"a\\x1bb\"", "quoted already \"a\\x1bb\""},
  };
  for (const Case& c : kCases) {
    std::string sink;
    Diagnostics diag("genlist-import", &sink);
    diag.warning(c.message);
    EXPECT_EQ(sink, "genlist-import: " + std::string(c.shown) + "\n")
        << testing::PrintToString(std::string(c.message));
  }
}

TEST(Diagnostics, ClippedValuesEndOnACharacter) {
  const std::string a60(60, 'a');
  struct Case {
    std::string value, clipped;
  };
  const Case cases[] = {
      {"", ""},
      {a60, a60},
      {a60 + "b", a60 + "..."},
      {std::string(59, 'a') + "\u00E9", std::string(59, 'a') + "..."},
      {std::string(58, 'a') + "\u00E9z", std::string(58, 'a') + "\u00E9..."},
      {std::string(58, 'a') + "\U0001F600", std::string(58, 'a') + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(clipped(c.value), c.clipped) << c.value;
  EXPECT_EQ(quoted("a\"b\\c\x1B\r\t"), "\"a\\\"b\\\\c\\x1b\\r\\t\"");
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
