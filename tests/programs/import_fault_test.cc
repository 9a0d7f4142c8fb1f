// Fault tests of the real genlist-import: memory and file size limits, an input that changes
// while it is read, an output that appears meanwhile and a file cut short. Whatever happens, the
// run ends with its message and exit 1, and an old output is left exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "import_program.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

const std::string kOldOutput = "hand-edited data\n";

// The header, `count` individuals and, when asked, the trailer.
std::string family(int count, bool trailer = true) {
  std::string s = "0 HEAD\n1 CHAR UTF-8\n";
  s.reserve(static_cast<std::size_t>(count) * 32 + 64);
  for (int i = 0; i < count; ++i) s += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME Anna /Berg/\n";
  if (trailer) s += "0 TRLR\n";
  return s;
}

// The directory holds the input and the old output, as before the run, and nothing else.
void expect_old_output_kept(const TempDir& dir, const std::string& input,
                            const std::string& label) {
  EXPECT_TRUE(test::read_file(dir / "idata.kvr") == kOldOutput)
      << label << ": the old output is lost";
  std::vector<std::string> expected{input, "idata.kvr"};
  if (input > "idata.kvr") std::swap(expected[0], expected[1]);
  EXPECT_EQ(test::list_dir(dir.path()), expected) << label;
}

struct MemoryCase {
  const char* name;
  const char* input;
  const char* limit_kb;  // for `ulimit -v`
};

TEST(ImportFaults, MemoryThatRunsOutIsAnError) {
  if (test::kSanitized) GTEST_SKIP() << "memory limits do not apply under AddressSanitizer";
  const MemoryCase cases[] = {
      {"endless input", "/dev/zero", "200000"},
      // Under these limits the index of three million people does not fit: at the first the
      // threads that share its making cannot even be started, at the second one of them runs
      // out of memory while the others go on.
      {"no room for the threads' stacks", "big.ged", "300000"},
      {"a thread runs out of memory", "big.ged", "500000"},
  };
  TempDir dir;
  test::write_file(dir / "big.ged", family(3000000));
  for (const MemoryCase& c : cases) {
    test::write_file(dir / "idata.kvr", kOldOutput);
    const Outcome r = test::run_shell(dir.path(), std::string("ulimit -v ") + c.limit_kb + "; '" +
                                                      GENLIST_IMPORT_BINARY "' -f " + c.input);
    EXPECT_EQ(r.status, 1) << c.name << ": " << r.err;
    EXPECT_EQ(r.err,
              "genlist-import: cannot read " + std::string(c.input) + ": Cannot allocate memory\n")
        << c.name;
    expect_old_output_kept(dir, "big.ged", c.name);
  }
}

TEST(ImportFaults, FileSizeLimitIsAWriteError) {
  struct Case {
    const char* args;
    const char* err;
  } cases[] = {
      {"-f family.ged", "genlist-import: cannot write idata.kvr: File too large\n"},
      {"-o - family.ged >out.kvr",
       "genlist-import: cannot write standard output: File too large\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::write_file(dir / "family.ged", family(20000));
    test::write_file(dir / "idata.kvr", kOldOutput);
    // 100 blocks of 512 bytes, far less than the output.
    const Outcome r = test::run_shell(
        dir.path(), std::string("ulimit -f 100; '" GENLIST_IMPORT_BINARY "' ") + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
    EXPECT_EQ(test::read_file(dir / "idata.kvr"), kOldOutput) << c.args;
  }
}

TEST(ImportFaults, InputThatChangesDuringTheRunFailsIt) {
  const test::InputChange cases[] = {
      // Size and modification time as before: only the status-change time tells.
      {"rewritten in place, its modification time set back",
       [](const std::string& path, std::size_t size) {
         test::wait_for_the_clock();
         const int fd = ::open(path.c_str(), O_WRONLY);
         if (::pwrite(fd, "X", 1, static_cast<off_t>(size / 2)) != 1) ADD_FAILURE() << "pwrite";
         ::close(fd);
         test::set_old_times(path);
       },
       false},
      {"grown",
       [](const std::string& path, std::size_t) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         if (::write(fd, "0 @I0@ INDI\n", 12) != 12) ADD_FAILURE() << "write";
         ::close(fd);
       },
       false},
      {"replaced by a copy", test::replace_by_copy, false},
      {"cut short", test::cut_to_half, true},
  };
  // A long name and lines that are not GEDCOM make warnings that overflow the smallest pipe, so
  // the run cannot end before the test has read them: by the first, the input is open.
  const std::string name = std::string(240, 'f') + ".ged";
  std::string bytes = family(100000, false);
  for (int i = 0; i < 30; ++i) bytes += std::string(100, '?') + "\n";
  bytes += "0 TRLR\n";
  const std::string changed = "genlist-import: " + name + " changed while it was read\n";
  for (const test::InputChange& c : cases) {
    TempDir dir;
    test::write_file(dir / name, bytes);
    test::set_old_times(dir / name);
    test::write_file(dir / "idata.kvr", kOldOutput);
    int err[2];
    ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
    ::fcntl(err[0], F_SETPIPE_SZ, 4096);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = test::spawn(dir.path(), {GENLIST_IMPORT_BINARY, "-f", name}, null, err[1]);
    ::close(null);
    ::close(err[1]);
    std::string messages;
    char buf[65536];
    ssize_t got = ::read(err[0], buf, 1);  // the first warning's first byte
    if (got > 0) messages.append(buf, 1);
    c.change(dir / name, bytes.size());
    while ((got = ::read(err[0], buf, sizeof buf)) > 0) {
      messages.append(buf, static_cast<std::size_t>(got));
    }
    ::close(err[0]);
    const int status = test::wait_status(pid);
    if (c.may_crash) {
      EXPECT_NE(status, 0) << c.name;
    } else {
      EXPECT_EQ(status, 1) << c.name << ": " << messages.substr(messages.size() - 300);
      EXPECT_TRUE(messages.size() >= changed.size() &&
                  messages.compare(messages.size() - changed.size(), changed.size(), changed) == 0)
          << c.name << ": " << messages.substr(messages.size() - 300);
    }
    expect_old_output_kept(dir, name, c.name);
  }
}

// Without -f, an output that another program writes while the import runs is kept; with it,
// it is replaced.
TEST(ImportFaults, OutputThatAppearsDuringTheRunIsReplacedOnlyWhenForced) {
  struct Case {
    bool force;
    int status;
    const char* err;
  } cases[] = {
      {false, 1, "genlist-import: idata.kvr exists; use -f to replace it\n"},
      {true, 0,
       "genlist-import: family.ged: 1 individual written to idata.kvr; 0 values cut, 0 links "
       "dropped, 0 warnings\n"},
  };
  const std::string family_output_start = "REC\nID: I0\nFN: Anna\n";
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "family.ged").c_str(), 0600), 0);
    std::vector<std::string> argv{GENLIST_IMPORT_BINARY, "--no-pictures", "family.ged"};
    if (c.force) argv.insert(argv.begin() + 1, "-f");
    const std::string err_path = dir / "err";
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = test::spawn(dir.path(), argv, null, err);
    ::close(null);
    ::close(err);
    // Opening the pipe waits for the program to open it, long after it found no output there.
    const int fifo = ::open((dir / "family.ged").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fifo, 0) << std::strerror(errno);
    test::write_file(dir / "idata.kvr", kOldOutput);
    const std::string bytes = family(1);
    EXPECT_EQ(::write(fifo, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fifo);
    EXPECT_EQ(test::wait_status(pid), c.status) << c.force;
    EXPECT_EQ(test::read_file(err_path), c.err) << c.force;
    // The old contents, or the new ones.
    const std::string expected = c.force ? family_output_start : kOldOutput;
    EXPECT_EQ(test::read_file(dir / "idata.kvr").substr(0, expected.size()), expected) << c.force;
    EXPECT_EQ(test::list_dir(dir.path()),
              (std::vector<std::string>{"err", "family.ged", "idata.kvr"}))
        << c.force;
  }
}

TEST(ImportFaults, FileWithoutItsTrailerMayBeCutShort) {
  std::string many_warnings = "0 HEAD\n";
  for (int i = 0; i < 20; ++i) many_warnings += "?\n";
  struct Case {
    const char* name;
    std::string input;
    std::string trailer_warning;  // empty when it is held back
    std::string summary;
  } cases[] = {
      {"cut short", "0 HEAD\n0 @I1@ INDI\n1 NAME Anna /Berg/\n0 @I2@ IND",
       "genlist-import: cut.ged:4: the file ends without its trailer (0 TRLR); it may have been "
       "cut short\n",
       "genlist-import: cut.ged: 1 individual written to idata.kvr; 0 values cut, 0 links "
       "dropped, 1 warning; the file may have been cut short (it has no 0 TRLR)\n"},
      // The warning is one too many to be shown; the summary still says it.
      {"after twenty other warnings", many_warnings, "",
       "genlist-import: cut.ged: 0 individuals written to idata.kvr; 0 values cut, 0 links "
       "dropped, 21 warnings; the file may have been cut short (it has no 0 TRLR)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::write_file(dir / "cut.ged", c.input);
    const Outcome r = import(dir, "--no-pictures cut.ged");
    EXPECT_EQ(r.status, 0) << c.name;
    const std::size_t last = r.err.rfind('\n', r.err.size() - 2);
    EXPECT_EQ(r.err.substr(last + 1), c.summary) << c.name;
    const std::size_t at = r.err.find("the file ends without its trailer");
    if (c.trailer_warning.empty()) {
      EXPECT_EQ(at, std::string::npos) << c.name << ": " << r.err;
    } else {
      EXPECT_NE(r.err.find(c.trailer_warning), std::string::npos) << c.name << ": " << r.err;
    }
  }
}

}  // namespace
}  // namespace genlist::import
