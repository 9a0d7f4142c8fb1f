// Where the data comes from: a file that cannot be opened says so once, and a file on disk or a
// pipe reads as its bytes in memory do, kept as long as a table refers to them.
#include "genlist/data_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/writer.h"
#include "genlist/reader.h"
#include "genlist/record_table.h"
#include "support/test_util.h"

namespace genlist {
namespace {

TEST(DataSource, UnreadableInput) {
  test::TempDir dir;
  struct Case {
    std::string path;
    std::string messages;
  } cases[] = {
      {dir / "missing.kvr", "genlist: cannot read " + (dir / "missing.kvr") +
                                ": No such file or directory\ngenlist: the data file is " +
                                (dir / "missing.kvr") +
                                " in the current directory; genlist-import FILE.ged makes one "
                                "from a GEDCOM file\n"},
      {dir.path(), "genlist: cannot read " + dir.path() + ": Is a directory\n"},
  };
  for (const Case& c : cases) {
    std::string diagnostics;
    Diagnostics diag("genlist", &diagnostics);
    DataFile data(c.path);
    EXPECT_FALSE(data.open(diag)) << c.path;
    EXPECT_EQ(diagnostics, c.messages);
  }
}

// A file read from disk or from a pipe reads as its bytes in memory do, and the table keeps the
// bytes it refers to once the file is gone; a file changed after it was opened is seen.
TEST(DataSource, FilesAndPipesReadAsTheirBytes) {
  const std::string data = test::data_file(test::kFamily);
  const test::ReadOutcome want = test::read(data);
  test::TempDir dir;
  test::write_file(dir / "idata.kvr", data);
  for (const bool pipe : {false, true}) {
    int fds[2] = {-1, -1};
    std::string path = dir / "idata.kvr";
    if (pipe) {
      ASSERT_EQ(::pipe(fds), 0);
      ASSERT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
      ::close(fds[1]);
      path = "/proc/self/fd/" + std::to_string(fds[0]);
    }
    RecordTable table;
    Writer console;
    std::string diagnostics;
    Diagnostics diag("genlist", &diagnostics);
    {
      DataFile file(path);
      ASSERT_TRUE(file.open(diag)) << pipe;
      ASSERT_TRUE(file.load(MappedFile::Access::kAll, diag)) << pipe;
      EXPECT_EQ(S_ISFIFO(file.opened()->st_mode), pipe);
      EXPECT_TRUE(file.unchanged(diag)) << pipe;
      report_opened(console);
      table.set_source(file.bytes(), file.owner());
      read_records(file.bytes(), table, console, diag);
    }
    if (pipe) ::close(fds[0]);
    ASSERT_EQ(::unlink((dir / "idata.kvr").c_str()), pipe ? -1 : 0);
    EXPECT_EQ(console.str(), want.console) << pipe;
    EXPECT_EQ(diagnostics, want.diagnostics) << pipe;
    ASSERT_EQ(table.size(), want.table.size());
    for (std::size_t n = 0; n < table.size(); ++n) {
      const RecordLines got = table.lines(n, kAllLines);
      const RecordLines expected = want.table.lines(n, kAllLines);
      for (std::size_t f = 0; f < kKvrLineCount; ++f) EXPECT_EQ(got.line[f], expected.line[f]);
    }
  }
  test::write_file(dir / "idata.kvr", data);
  std::string diagnostics;
  Diagnostics diag("genlist", &diagnostics);
  DataFile file(dir / "idata.kvr");
  ASSERT_TRUE(file.open(diag));
  test::wait_for_the_clock();
  test::write_file(dir / "idata.kvr", data + "x");
  EXPECT_FALSE(file.unchanged(diag));
  EXPECT_EQ(diagnostics, "genlist: " + (dir / "idata.kvr") + " changed while it was read\n");
}

}  // namespace
}  // namespace genlist
