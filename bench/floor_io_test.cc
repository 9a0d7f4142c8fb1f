// Tests of the I/O floor programs (io_floor, import_floor) through their binaries: that they
// touch every line (the count `wc -l` gives), replace the output whole with exactly the bytes
// asked for and leave nothing beside it, and report problems as the programs they stand in for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace {

namespace fs = std::filesystem;
namespace test = genlist::test;

// The program runs in a fresh directory; its output is captured outside it, so that whatever it
// leaves in the directory can be listed.
test::Outcome run(const test::TempDir& dir, const std::string& binary, const std::string& args) {
  return test::run_shell(dir.path(), binary + " " + args);
}

ino_t inode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each case: the input, the size asked for, and the line count both programs must print.
struct Case {
  std::string input;
  unsigned long long bytes;
  std::string lines;
};

const Case kCases[] = {
    {"REC\nID: I1\nEND\nEOF\n", 5000, "4\n"},
    {"no line feed at the end", 17, "0\n"},
    {"two\nlines, the last one cut", 0, "1\n"},
    {"", 1, "0\n"},
    {std::string(3 << 20, '\n'), (3ULL << 20) + 5, "3145728\n"},  // several write blocks
};

TEST(FloorIo, TouchesEveryLineAndReplacesTheOutputWithTheSizeAsked) {
  for (const Case& c : kCases) {
    for (const bool import : {false, true}) {
      SCOPED_TRACE((import ? "import_floor " : "io_floor ") + std::to_string(c.bytes) + " on " +
                   c.input.substr(0, 30));
      const test::TempDir dir;
      const std::string input = import ? "family.ged" : "idata.kvr";
      const std::string output = import ? "out.kvr" : "out.html";
      test::write_file(dir / input, c.input);
      test::write_file(dir / output, "the old output");
      const ino_t old = inode(dir / output);
      const std::string args = std::to_string(c.bytes) + " " + output + (import ? " " + input : "");
      const auto r = run(dir, import ? IMPORT_FLOOR_BINARY : IO_FLOOR_BINARY, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, c.lines);
      EXPECT_EQ(fs::file_size(dir / output), c.bytes);
      EXPECT_NE(inode(dir / output), old) << "written in place, not renamed over";
      EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{input, output}));
    }
  }
}

TEST(FloorIo, AnOutputInAnotherDirectoryIsWrittenBesideIt) {
  const test::TempDir dir;
  test::write_file(dir / "idata.kvr", "a\nb\n");
  fs::create_directory(dir / "pages");
  const auto r = run(dir, IO_FLOOR_BINARY, "9 pages/out.html");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(fs::file_size(dir / "pages/out.html"), 9u);
  EXPECT_EQ(test::list_dir(dir / "pages"), (std::vector<std::string>{"out.html"}));
}

// Each case: the program, its arguments, the exit status and the start of standard error.
struct Failure {
  const char* binary;
  std::string args;
  int status;
  std::string err;
};

TEST(FloorIo, ReportsUsageAndFileErrorsAndLeavesTheOldOutput) {
  const Failure failures[] = {
      {IO_FLOOR_BINARY, "", 2, "usage: io_floor PAGE_BYTES PAGE\n"},
      {IO_FLOOR_BINARY, "-5 out.html", 2, "usage: io_floor PAGE_BYTES PAGE\n"},
      {IO_FLOOR_BINARY, "12x out.html", 2, "usage: io_floor PAGE_BYTES PAGE\n"},
      {IO_FLOOR_BINARY, "99999999999999999999999 out.html", 2, "usage: io_floor"},
      {IMPORT_FLOOR_BINARY, "5 out.kvr", 2, "usage: import_floor OUT_BYTES OUT FILE.ged\n"},
      {IO_FLOOR_BINARY, "5 out.html", 1, "io_floor: idata.kvr: No such file or directory\n"},
      {IMPORT_FLOOR_BINARY, "5 out.kvr missing.ged", 1,
       "import_floor: missing.ged: No such file or directory\n"},
      {IMPORT_FLOOR_BINARY, "5 out.kvr .", 1, "import_floor: .: No such device\n"},
      {IMPORT_FLOOR_BINARY, "5 no/out.kvr present.ged", 1,
       "import_floor: no/.out.kvr."},  // then the temporary name's random part
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(std::string(f.binary) + " " + f.args);
    const test::TempDir dir;
    test::write_file(dir / "present.ged", "0 HEAD\n0 TRLR\n");
    test::write_file(dir / "out.html", "the old page");
    const auto r = run(dir, f.binary, f.args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.err.substr(0, f.err.size()), f.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(test::read_file(dir / "out.html"), "the old page");
    EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"out.html", "present.ged"}));
  }
}

}  // namespace
