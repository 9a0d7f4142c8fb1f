// Tests of the I/O floor programs (io_floor, import_floor) through their binaries: that they
// touch every line (the count `wc -l` gives), replace the output whole with exactly the bytes
// asked for and leave nothing beside it, and report problems as the programs they stand in for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh directory with a `work` directory inside for the program to run in; the captured
// output is kept beside `work`, so that whatever the program leaves in it can be listed.
class Sandbox {
 public:
  Sandbox() {
    char name[] = "/tmp/floor_io_test.XXXXXX";
    EXPECT_NE(::mkdtemp(name), nullptr);
    root_ = name;
    fs::create_directory(work());
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox() { fs::remove_all(root_); }
  fs::path work() const { return root_ / "work"; }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(work() / name, std::ios::binary) << bytes;
  }
  std::string get(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(work())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  struct Result {
    int status = -1;
    std::string out, err;
  };
  Result run(const std::string& binary, const std::string& args) const {
    const std::string command = "cd '" + work().string() + "' && " + binary + " " + args + " >'" +
                                (root_ / "out").string() + "' 2>'" + (root_ / "err").string() +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, get(root_ / "out"), get(root_ / "err")};
  }

 private:
  fs::path root_;
};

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
      Sandbox box;
      const std::string input = import ? "family.ged" : "idata.kvr";
      const std::string output = import ? "out.kvr" : "out.html";
      box.put(input, c.input);
      box.put(output, "the old output");
      const ino_t old = inode(box.work() / output);
      const std::string args = std::to_string(c.bytes) + " " + output + (import ? " " + input : "");
      const auto r = box.run(import ? IMPORT_FLOOR_BINARY : IO_FLOOR_BINARY, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, c.lines);
      EXPECT_EQ(fs::file_size(box.work() / output), c.bytes);
      EXPECT_NE(inode(box.work() / output), old) << "written in place, not renamed over";
      EXPECT_EQ(box.listing(), (std::vector<std::string>{input, output}));
    }
  }
}

TEST(FloorIo, AnOutputInAnotherDirectoryIsWrittenBesideIt) {
  Sandbox box;
  box.put("idata.kvr", "a\nb\n");
  fs::create_directory(box.work() / "pages");
  const auto r = box.run(IO_FLOOR_BINARY, "9 pages/out.html");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(fs::file_size(box.work() / "pages/out.html"), 9u);
  EXPECT_EQ(std::distance(fs::directory_iterator(box.work() / "pages"), fs::directory_iterator()),
            1);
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
    Sandbox box;
    box.put("present.ged", "0 HEAD\n0 TRLR\n");
    box.put("out.html", "the old page");
    const auto r = box.run(f.binary, f.args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.err.substr(0, f.err.size()), f.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(box.get(box.work() / "out.html"), "the old page");
    EXPECT_EQ(box.listing(), (std::vector<std::string>{"out.html", "present.ged"}));
  }
}

}  // namespace
