// Where the page goes: a file replaced whole, checked before anything is read, and mended in
// place once whole; or memory, mended the same way.
#include "genlist/page_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "genlist/data_source.h"
#include "support/test_util.h"

namespace genlist {
namespace {

// Bytes put in, taken out and replaced at the page's start, with the rest moved across more
// than one buffer of the move.
TEST(PageSink, SpliceInAFile) {
  const test::TempDir dir;
  const std::string body = std::string(3'000'000, 'z') + "</body></html>";
  const struct {
    std::string before;
    std::size_t at, size;
    std::string bytes, after;
  } cases[] = {
      {"<html>\n" + body, 7, 0, "<meta charset=\"utf-8\">\n",
       "<html>\n<meta charset=\"utf-8\">\n" + body},
      {"<html>\n<meta charset=\"utf-8\">\n" + body, 7, 23, "", "<html>\n" + body},
      {"<html>\n<b>\n" + body, 7, 4, "<i>\n", "<html>\n<i>\n" + body},
      {"ab", 1, 1, "xyz", "axyz"},
      {"abc", 3, 0, "d", "abcd"},
  };
  for (const auto& c : cases) {
    const std::string path = dir / "page.html";
    test::write_file(path, c.before);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(splice_file(fd, c.at, c.size, c.bytes), 0);
    // Nothing past the bytes it has.
    EXPECT_NE(splice_file(fd, c.after.size(), 1, ""), 0);
    ::close(fd);
    EXPECT_TRUE(test::read_file(path) == c.after) << c.after.substr(0, 40);
  }
}

// A page written and then mended in its temporary file replaces the old page whole; the same
// written in memory gives the same bytes.
TEST(PageSink, MendedOnceWholeInTheFileAndInMemory) {
  const test::TempDir dir;
  const std::string name = dir / "p.html";
  test::write_file(name, "<html>old page");
  const std::string body(2'000'000, 'b');
  const WritePage write = [&](PageOutput& page) {
    EXPECT_TRUE(page.mendable());
    page.writer().put("<html>\n");
    page.writer().put(body);
    return page.mend(7, 0, "<meta>\n");
  };
  const DataInMemory data("");
  std::string diagnostics;
  Diagnostics diag("genlist", &diagnostics);
  PageFile file(name);
  ASSERT_TRUE(file.begin(data, diag)) << diagnostics;
  EXPECT_TRUE(file.finish(write, diag)) << diagnostics;
  EXPECT_TRUE(test::read_file(name) == "<html>\n<meta>\n" + body);
  PageInMemory memory;
  ASSERT_TRUE(memory.begin(data, diag));
  EXPECT_TRUE(memory.finish(write, diag));
  EXPECT_TRUE(memory.page() == "<html>\n<meta>\n" + body);
  EXPECT_EQ(diagnostics, "");
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"p.html"});
}

// A file that is not a page is refused when the sink begins, before a page is written, and left
// as it was; a page written straight to a device cannot be mended.
TEST(PageSink, RefusedBeforeAnythingIsWritten) {
  const test::TempDir dir;
  const std::string name = dir / "family.ged";
  test::write_file(name, "0 HEAD\n");
  const DataInMemory data("");
  std::string diagnostics;
  Diagnostics diag("genlist", &diagnostics);
  PageFile file(name);
  EXPECT_FALSE(file.begin(data, diag));
  EXPECT_EQ(diagnostics, "genlist: will not replace " + name +
                             ": it is not an HTML page (remove it first, or name another page)\n");
  EXPECT_EQ(test::read_file(name), "0 HEAD\n");
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"family.ged"});

  PageFile device("/dev/null");
  ASSERT_TRUE(device.begin(data, diag));
  EXPECT_TRUE(device.finish(
      [](PageOutput& page) {
        page.writer().put("<html>\n");
        return !page.mendable();
      },
      diag));
}

}  // namespace
}  // namespace genlist
