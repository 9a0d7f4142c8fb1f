// Fault tests of the real program: hostile, broken and huge inputs, and pages that cannot be
// written. Whatever happens, the run must end with the right status and a message, and an
// existing page must be either replaced whole or left exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "run.h"
#include "test_util.h"

namespace genlist {
namespace {

using test::Outcome;
using test::TempDir;

const std::string kOldPage = "<html>old page</html>\n";

enum class Page { kUnchanged, kReplaced };

struct FaultCase {
  const char* name;
  // Writes the data file (or whatever stands in its place) and returns its bytes.
  std::string (*input)(const TempDir&);
  bool succeeds;
  const char* message;  // standard error must hold this
  Page page;
};

std::string write_input(const TempDir& d, std::string bytes) {
  test::write_file(d / "idata.kvr", bytes);
  return bytes;
}

std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; i += 8) {
    const std::uint64_t v = rng();
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) s[i + k] = static_cast<char>(v >> (8 * k));
  }
  return s;
}

// A million minimal records (every field line empty) and no end-of-data line.
std::string million_records() {
  std::string block = "R\n" + std::string(20, '\n') + "E\n";
  std::string s;
  s.reserve(block.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) s += block;
  return s;
}

TEST(Faults, HostileInputs) {
  const FaultCase cases[] = {
      {"missing input", [](const TempDir&) { return std::string(); }, false,
       "genlist: cannot read idata.kvr: No such file or directory\n", Page::kUnchanged},
      {"input is a directory",
       [](const TempDir& d) {
         ::mkdir((d / "idata.kvr").c_str(), 0755);
         return std::string();
       },
       false, "genlist: cannot read idata.kvr: Is a directory\n", Page::kUnchanged},
      {"empty file", [](const TempDir& d) { return write_input(d, ""); }, true,
       "input is empty; the end-of-data line is missing", Page::kReplaced},
      {"10 MB of random bytes",
       [](const TempDir& d) { return write_input(d, random_bytes(10 << 20, 1)); }, true,
       "genlist: idata.kvr:", Page::kReplaced},
      {"a file of NUL bytes",
       [](const TempDir& d) { return write_input(d, std::string(1 << 20, '\0')); }, true,
       "input ends after a record start line; the end-of-data line is missing", Page::kReplaced},
      {"a single 100 MB line",
       [](const TempDir& d) { return write_input(d, std::string(100 << 20, 'x') + "\n"); }, true,
       "idata.kvr:1: record start line is longer than 7 characters; its last 104857592 characters "
       "are dropped",
       Page::kReplaced},
      {"a million records and no end-of-data line",
       [](const TempDir& d) { return write_input(d, million_records()); }, true,
       "idata.kvr:22000000: input ends without the end-of-data line", Page::kReplaced},
      {"carriage returns for line ends",
       [](const TempDir& d) {
         std::string s = test::data_file({{"I1", "Anna", "", "Berg", "F", "", ""}});
         for (char& c : s) c = c == '\n' ? '\r' : c;
         return write_input(d, s);
       },
       true, "input ends after a record start line", Page::kReplaced},
  };
  for (const FaultCase& c : cases) {
    TempDir dir;
    const std::string data = c.input(dir);
    test::write_file(dir / "p.html", kOldPage);
    Outcome o = test::run_shell(dir.path(), "\"$GENLIST\" p.html >/dev/null");
    EXPECT_EQ(o.status == 0, c.succeeds) << c.name << ": status " << o.status << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << ": " << o.err;
    const std::string page = test::read_file(dir / "p.html");
    if (c.page == Page::kUnchanged) {
      EXPECT_EQ(page, kOldPage) << c.name;
    } else {
      EXPECT_TRUE(page == run_in_memory(data).page)
          << c.name << ": the page is not the whole new page";
    }
    for (const std::string& name : test::list_dir(dir.path())) {
      EXPECT_NE(name.rfind(".p.html.", 0), 0u) << c.name << ": temporary file left: " << name;
    }
  }
}

std::string many_people(int count) {
  std::vector<test::Person> people;
  for (int i = 0; i < count; ++i) {
    people.push_back({"I" + std::to_string(i), "Anna", "Maria", "Berg", "F", "1 JAN 1900", ""});
  }
  return test::data_file(people);
}

TEST(Faults, FullFileSystemKeepsOldPage) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  TempDir dir;
  ::mkdir((dir / "small").c_str(), 0755);
  if (::mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  test::write_file(dir / "idata.kvr", many_people(5000));
  test::write_file(dir / "small/p.html", kOldPage);
  Outcome o = test::run_shell(dir.path(), "\"$GENLIST\" small/p.html >/dev/null");
  const std::string page = test::read_file(dir / "small/p.html");
  const auto left = test::list_dir(dir / "small");
  ::umount((dir / "small").c_str());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "genlist: cannot write small/p.html: No space left on device\n");
  EXPECT_EQ(page, kOldPage);
  EXPECT_EQ(left, std::vector<std::string>{"p.html"});
}

TEST(Faults, FileSizeLimitKeepsOldPage) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", many_people(5000));
  test::write_file(dir / "p.html", kOldPage);
  // 100 blocks of 512 bytes: the report to /dev/null is unaffected, the page is cut short.
  Outcome o = test::run_shell(dir.path(), "ulimit -f 100; \"$GENLIST\" p.html >/dev/null");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "genlist: cannot write p.html: File too large\n");
  EXPECT_EQ(test::read_file(dir / "p.html"), kOldPage);
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"idata.kvr", "p.html"}));
}

TEST(Faults, KilledWhileWritingKeepsOldPage) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", many_people(400000));
  test::write_file(dir / "p.html", kOldPage);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) _exit(126);
    ::execl(GENLIST_BINARY, GENLIST_BINARY, "p.html", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Kill it as soon as the new page is being written.
  bool writing = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!writing && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : test::list_dir(dir.path()))
      writing |= name.rfind(".p.html.", 0) == 0;
    if (!writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(writing) << "the page was never being written";
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(test::read_file(dir / "p.html"), kOldPage) << "killed part way: the old page stays";
  } else {
    // It finished first: then the new page is there, whole.
    EXPECT_EQ(test::read_file(dir / "p.html").substr(0, 6), "<html>");
  }
}

}  // namespace
}  // namespace genlist
