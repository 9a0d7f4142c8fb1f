// Fault tests of the real program: hostile, broken and huge inputs, and pages that cannot be
// written. Whatever happens, the run must end with the right status and a message, and an
// existing page must be either replaced whole or left exactly as it was.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "genlist/run.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using test::kAsUser;
using test::kFamily;
using test::kUser;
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

// `count` minimal records (every field line empty) and no end-of-data line.
std::string empty_records(int count) {
  const std::string block = "R\n" + std::string(20, '\n') + "E\n";
  std::string s;
  s.reserve(block.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s += block;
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
       "idata.kvr:1: record start line is longer than 8 characters; its last 104857592 characters "
       "are dropped",
       Page::kReplaced},
      {"a million records and no end-of-data line",
       [](const TempDir& d) { return write_input(d, empty_records(1000000)); }, true,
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
    const std::vector<std::string> before = test::list_dir(dir.path());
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
    EXPECT_EQ(test::list_dir(dir.path()), before) << c.name << ": files made or removed";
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

// What stands in a page's place, short enough to read when it is a whole new page.
std::string page_state(const std::string& path) {
  if (!test::exists(path)) return "no page";
  const std::string page = test::read_file(path);
  if (page == kOldPage) return "the old page";
  return std::to_string(page.size()) + " bytes: " + test::escape(page.substr(0, 60)) + "...";
}

// The real program running in the background, for tests that act on it while it runs.
struct Background {
  pid_t pid = -1;
  int out = -1;  // the read end of its standard output, when that is a pipe
  std::string err_path;
};

// Starts the program in `dir`; its standard output goes to a pipe the test reads, or to
// /dev/null.
Background start(const std::string& dir, const std::vector<std::string>& args, bool piped) {
  Background b;
  b.err_path = "/tmp/genlist-err.XXXXXX";
  const int err = ::mkstemp(b.err_path.data());
  int fds[2] = {-1, -1};
  if (piped && ::pipe2(fds, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe: " << std::strerror(errno);
  const int out = piped ? fds[1] : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  std::vector<std::string> argv{GENLIST_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  b.pid = test::spawn(dir, argv, out, err);
  ::close(err);
  ::close(out);
  b.out = fds[0];
  return b;
}

// Reads the program's standard output until at least `size` bytes have come or it ends.
std::string read_out(const Background& b, std::size_t size) {
  std::string got;
  char buf[65536];
  while (got.size() < size) {
    const ssize_t n = ::read(b.out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Reads the rest of standard output after `out`, waits for the program and collects its
// messages.
Outcome finish(Background& b, const std::string& out = "") {
  Outcome o;
  if (b.out >= 0) {
    o.out = out + read_out(b, SIZE_MAX);
    ::close(b.out);
  }
  o.status = test::wait_status(b.pid);
  o.err = test::read_file(b.err_path);
  ::unlink(b.err_path.c_str());
  return o;
}

// Whether the process has ended (and waits to be collected).
bool ended(pid_t pid) {
  const std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
}

// Waits until a process sent SIGSTOP has stopped (or ended).
void wait_until_stopped(pid_t pid) {
  for (int i = 0; i < 100000; ++i) {
    const std::string stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'T' ||
        stat[paren + 2] == 'Z') {
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

// Waits until the program holds open a file in `dir` other than the data file: the page being
// written, whether its temporary file has a name or not. False when it ended first.
bool wait_until_writing(const Background& b, const TempDir& dir) {
  char* real = ::realpath(dir.path().c_str(), nullptr);
  const std::string prefix = std::string(real != nullptr ? real : dir.path().c_str()) + "/";
  std::free(real);
  const std::string fds = "/proc/" + std::to_string(b.pid) + "/fd";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && !ended(b.pid)) {
    if (DIR* d = ::opendir(fds.c_str())) {
      bool found = false;
      while (dirent* e = ::readdir(d)) {
        char target[4096];
        const ssize_t n = ::readlinkat(::dirfd(d), e->d_name, target, sizeof target);
        if (n <= 0) continue;
        const std::string t(target, static_cast<std::size_t>(n));
        found |= t.rfind(prefix, 0) == 0 && t != prefix + "idata.kvr";
      }
      ::closedir(d);
      if (found) return true;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

std::vector<std::string> names(std::initializer_list<const char*> list) {
  std::vector<std::string> v(list.begin(), list.end());
  std::sort(v.begin(), v.end());
  return v;
}

struct Interruption {
  const char* name;
  void (*act)(pid_t pid, const TempDir& dir);
};

TEST(Faults, InterruptedPageWriteLeavesNothingBehind) {
  const Interruption cases[] = {
      {"SIGINT", [](pid_t pid, const TempDir&) { ::kill(pid, SIGINT); }},
      {"SIGTERM", [](pid_t pid, const TempDir&) { ::kill(pid, SIGTERM); }},
      {"SIGHUP", [](pid_t pid, const TempDir&) { ::kill(pid, SIGHUP); }},
      {"SIGBUS", [](pid_t pid, const TempDir&) { ::kill(pid, SIGBUS); }},
      {"an abort", [](pid_t pid, const TempDir&) { ::kill(pid, SIGABRT); }},
      {"SIGKILL", [](pid_t pid, const TempDir&) { ::kill(pid, SIGKILL); }},
      // The mapped data goes away under the page being written: the kernel sends SIGBUS.
      {"the data file cut to nothing",
       [](pid_t, const TempDir& d) {
         if (::truncate((d / "idata.kvr").c_str(), 0) != 0) ADD_FAILURE() << "truncate";
       }},
  };
  const std::string data = many_people(400000);
  for (const Interruption& c : cases) {
    // The program is stopped as soon as it is seen writing, so that on a busy machine it cannot
    // run on to its end between being seen and being interrupted; a run seen too late (its page
    // already in place) is tried again.
    bool interrupted = false;
    for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
      TempDir dir;
      test::write_file(dir / "idata.kvr", data);
      test::write_file(dir / "p.html", kOldPage);
      Background b = start(dir.path(), {"p.html"}, false);
      const bool writing = wait_until_writing(b, dir);
      if (writing) {
        ::kill(b.pid, SIGSTOP);
        wait_until_stopped(b.pid);
      }
      interrupted = writing && !ended(b.pid) && page_state(dir / "p.html") == "the old page";
      if (interrupted) c.act(b.pid, dir);
      ::kill(b.pid, SIGCONT);
      const Outcome o = finish(b);
      if (!interrupted) continue;
      EXPECT_NE(o.status, 0) << c.name << ": the run ended before it could be interrupted";
      EXPECT_EQ(page_state(dir / "p.html"), "the old page") << c.name;
      EXPECT_EQ(test::list_dir(dir.path()), names({"idata.kvr", "p.html"})) << c.name;
    }
    EXPECT_TRUE(interrupted) << c.name << ": the page was never seen being written";
  }
}

TEST(Faults, InputThatChangesDuringTheRunFailsIt) {
  const test::InputChange cases[] = {
      {"rewritten in place",
       [](const std::string& path, std::size_t size) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         const std::string zeros(size / 2, '\0');
         if (::pwrite(fd, zeros.data(), zeros.size(), static_cast<off_t>(size - zeros.size())) !=
             static_cast<ssize_t>(zeros.size()))
           ADD_FAILURE() << "pwrite";
         ::close(fd);
       },
       false},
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
      {"cut short, then grown back to its size",
       [](const std::string& path, std::size_t size) {
         if (::truncate(path.c_str(), static_cast<off_t>(size / 2)) != 0 ||
             ::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
           ADD_FAILURE() << "truncate";
       },
       false},
      {"grown",
       [](const std::string& path, std::size_t) {
         const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
         if (::write(fd, "EOF\n", 4) != 4) ADD_FAILURE() << "write";
         ::close(fd);
       },
       false},
      {"replaced by a copy", test::replace_by_copy, false},
      {"cut short", test::cut_to_half, true},
  };
  const std::string data = many_people(100000);
  const std::string changed = "genlist: idata.kvr changed while it was read\n";
  for (const test::InputChange& c : cases) {
    TempDir dir;
    test::write_file(dir / "idata.kvr", data);
    // An old time, so that a change made at once still shows in the modification time.
    test::set_old_times(dir / "idata.kvr");
    test::write_file(dir / "p.html", kOldPage);
    // The report is far longer than a pipe holds, so the run cannot get past it to the page
    // before the test has read it all; by its first 100 kB the data file is open.
    Background b = start(dir.path(), {"p.html"}, true);
    const std::string first = read_out(b, 100000);
    c.change(dir / "idata.kvr", data.size());
    const Outcome o = finish(b, first);
    if (c.may_crash) {
      // SIGBUS, or the sanitizer's report of it.
      EXPECT_NE(o.status, 0) << c.name;
    } else {
      EXPECT_EQ(o.status, 1) << c.name << ": " << o.err.substr(0, 500);
      EXPECT_TRUE(o.err.size() >= changed.size() &&
                  o.err.compare(o.err.size() - changed.size(), changed.size(), changed) == 0)
          << c.name << ": " << o.err.substr(0, 500);
    }
    EXPECT_EQ(page_state(dir / "p.html"), "the old page") << c.name;
    EXPECT_EQ(test::list_dir(dir.path()), names({"idata.kvr", "p.html"})) << c.name;
  }
}

struct MemoryCase {
  const char* name;
  void (*setup)(const TempDir&);
  const char* limit_kb;  // for `ulimit -v`
  const char* options = "";
};

TEST(Faults, MemoryThatRunsOutFailsTheRead) {
  if (test::kSanitized) GTEST_SKIP() << "memory limits do not apply under AddressSanitizer";
  const MemoryCase cases[] = {
      {"endless input",
       [](const TempDir& d) {
         if (::symlink("/dev/zero", (d / "idata.kvr").c_str()) != 0) ADD_FAILURE() << "symlink";
       },
       "200000"},
      // A file that cannot be mapped would not fit in a buffer either.
      {"a data file larger than the memory allowed",
       [](const TempDir& d) {
         test::write_file(d / "idata.kvr", "");
         if (::truncate((d / "idata.kvr").c_str(), off_t{400} << 20) != 0)
           ADD_FAILURE() << "truncate";
       },
       "300000"},
      // 120 MB maps within the limit; the table of its five million records, which the linked
      // page needs (the listing reads each record once and keeps none), does not fit.
      {"more records than the table has room for",
       [](const TempDir& d) { test::write_file(d / "idata.kvr", empty_records(5000000)); },
       "200000", "--linked "},
  };
  for (const MemoryCase& c : cases) {
    TempDir dir;
    c.setup(dir);
    test::write_file(dir / "p.html", kOldPage);
    const std::vector<std::string> before = test::list_dir(dir.path());
    const Outcome o =
        test::run_shell(dir.path(), std::string("ulimit -v ") + c.limit_kb + "; \"$GENLIST\" " +
                                        c.options + "p.html >/dev/null");
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.err, "genlist: cannot read idata.kvr: Cannot allocate memory\n") << c.name;
    EXPECT_EQ(page_state(dir / "p.html"), "the old page") << c.name;
    EXPECT_EQ(test::list_dir(dir.path()), before) << c.name;
  }
}

struct DataFileCase {
  const char* name;
  void (*setup)(const TempDir&);
  std::string page;  // the argument
  bool written;      // false: refused, nothing written
  std::string refusal = "genlist: will not write the page over its data file idata.kvr\n";
};

void link_or_fail(const std::string& from, const std::string& to, bool hard) {
  if ((hard ? ::link(from.c_str(), to.c_str()) : ::symlink(from.c_str(), to.c_str())) != 0)
    ADD_FAILURE() << "cannot link " << to << ": " << std::strerror(errno);
}

TEST(Faults, PageNeverReplacesItsDataFile) {
  const DataFileCase cases[] = {
      {"the data file's name", [](const TempDir&) {}, "idata.kvr", false},
      {"the data file's name behind ./", [](const TempDir&) {}, "./idata.kvr", false},
      {"a way round to the data file", [](const TempDir& d) { ::mkdir((d / "sub").c_str(), 0755); },
       "sub/../idata.kvr", false},
      {"a symbolic link to the data file",
       [](const TempDir& d) { link_or_fail("idata.kvr", d / "p.html", false); }, "p.html", false},
      {"a link to a link to the data file",
       [](const TempDir& d) {
         link_or_fail("idata.kvr", d / "q.html", false);
         link_or_fail("q.html", d / "p.html", false);
       },
       "p.html", false},
      {"the file the data file links to",
       [](const TempDir& d) {
         ::mkdir((d / "data").c_str(), 0755);
         ASSERT_EQ(::rename((d / "idata.kvr").c_str(), (d / "data/real.kvr").c_str()), 0);
         link_or_fail("data/real.kvr", d / "idata.kvr", false);
       },
       "data/real.kvr", false},
      {"the data file's name while it has another hard link",
       [](const TempDir& d) { link_or_fail(d / "idata.kvr", d / "backup.kvr", true); }, "idata.kvr",
       false},
      // Renaming over another name of the same file would leave the data under its own name, but
      // that name holds no page.
      {"a hard link to the data file",
       [](const TempDir& d) { link_or_fail(d / "idata.kvr", d / "p.html", true); }, "p.html", false,
       "genlist: will not replace p.html: it is not an HTML page (remove it first, or name another "
       "page)\n"},
  };
  const std::string data = test::data_file(kFamily);
  for (const DataFileCase& c : cases) {
    TempDir dir;
    test::write_file(dir / "idata.kvr", data);
    c.setup(dir);
    const std::vector<std::string> before = test::list_dir(dir.path());
    const Outcome o = test::run_genlist(dir.path(), {c.page});
    const RunResult expected = run_in_memory(data, c.page);
    // A refused page is refused before the data file is read: the page's name alone.
    EXPECT_EQ(o.out, c.written ? expected.console : c.page + " = filename\n") << c.name;
    EXPECT_EQ(test::read_file(dir / "idata.kvr"), data) << c.name << ": the data is lost";
    EXPECT_EQ(test::list_dir(dir.path()), before) << c.name;
    if (c.written) {
      EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
      EXPECT_EQ(test::read_file(dir / c.page), expected.page) << c.name;
    } else {
      EXPECT_EQ(o.status, 1) << c.name;
      EXPECT_EQ(o.err, c.refusal) << c.name;
    }
  }
}

TEST(Faults, LongestPageNames) {
  // As long as a file name may be: a temporary name made from it could not be longer.
  const std::string name = std::string(250, 'n') + ".html";
  for (const bool existing : {false, true}) {
    TempDir dir;
    const std::string data = test::data_file(kFamily);
    test::write_file(dir / "idata.kvr", data);
    if (existing) test::write_file(dir / name, kOldPage);
    const Outcome o = test::run_genlist(dir.path(), {name});
    EXPECT_EQ(o.status, 0) << existing << ": " << o.err;
    EXPECT_EQ(test::read_file(dir / name), run_in_memory(data).page) << existing;
    std::vector<std::string> expected{"idata.kvr", name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::list_dir(dir.path()), expected) << existing;
  }
}

// "uid:gid mode" of a file, or "none".
std::string owner_and_mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " +
         test::octal_mode(st.st_mode);
}

struct PermissionCase {
  const char* name;
  void (*setup)(const TempDir&, uid_t user);  // the user the program runs as
  bool root_only;                             // needs another user to own a file
  std::string page;
  std::string err;
};

TEST(Faults, PageItsUserCannotWriteIsKept) {
  const bool root = ::geteuid() == 0;
  if (root && !test::have_setpriv()) GTEST_SKIP() << "running as root without setpriv";
  const uid_t user = root ? kUser : ::geteuid();
  const PermissionCase cases[] = {
      {"a read-only page",
       [](const TempDir& d, uid_t u) {
         test::write_file(d / "p.html", kOldPage);
         ::chmod((d / "p.html").c_str(), 0444);
         if (::chown((d / "p.html").c_str(), u, static_cast<gid_t>(-1)) != 0) ADD_FAILURE();
       },
       false, "p.html", "genlist: cannot write p.html: Permission denied\n"},
      {"a page of another user",
       [](const TempDir& d, uid_t) {
         test::write_file(d / "p.html", kOldPage);
         ::chmod((d / "p.html").c_str(), 0644);
       },
       true, "p.html", "genlist: cannot write p.html: Permission denied\n"},
      // The page is never written in place, where a failure would leave it half new.
      {"a writable page in a directory that is not",
       [](const TempDir& d, uid_t u) {
         ::mkdir((d / "ro").c_str(), 0755);
         test::write_file(d / "ro/p.html", kOldPage);
         if (::chown((d / "ro/p.html").c_str(), u, static_cast<gid_t>(-1)) != 0) ADD_FAILURE();
         ::chmod((d / "ro").c_str(), 0555);
       },
       false, "ro/p.html", "genlist: cannot create a temporary file in ro: Permission denied\n"},
  };
  for (const PermissionCase& c : cases) {
    if (c.root_only && !root) continue;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    test::write_file(dir / "idata.kvr", test::data_file(kFamily));
    c.setup(dir, user);
    const std::string mode = owner_and_mode(dir / c.page);
    const std::vector<std::string> before = test::list_dir(dir.path());
    const Outcome o =
        test::run_shell(dir.path(), std::string(root ? kAsUser : "") + "\"$GENLIST\" " + c.page);
    EXPECT_EQ(o.status, 1) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(page_state(dir / c.page), "the old page") << c.name;
    EXPECT_EQ(owner_and_mode(dir / c.page), mode) << c.name;
    EXPECT_EQ(test::list_dir(dir.path()), before) << c.name;
  }
}

// The page site/p.html, of kUser and its group, in a directory of root and `dir_group`.
void page_of_user(const TempDir& d, gid_t dir_group, mode_t dir_mode, mode_t mode) {
  ::mkdir((d / "site").c_str(), 0755);
  if (::chown((d / "site").c_str(), 0, dir_group) != 0) ADD_FAILURE() << "chown";
  ::chmod((d / "site").c_str(), dir_mode);
  test::write_file(d / "site/p.html", kOldPage);
  if (::chown((d / "site/p.html").c_str(), kUser, kUser) != 0) ADD_FAILURE() << "chown";
  ::chmod((d / "site/p.html").c_str(), mode);
}

struct OwnerCase {
  const char* name;
  void (*setup)(const TempDir&);  // makes the page p.html in directory `site`
  bool as_user;                   // run as kUser rather than as root
};

TEST(Faults, ReplacedPageKeepsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of other users needs root";
  if (!test::have_setpriv()) GTEST_SKIP() << "no setpriv";
  const OwnerCase cases[] = {
      {"root replaces another user's page",
       [](const TempDir& d) { page_of_user(d, 0, 0755, 0640); }, false},
      {"root replaces a read-only page, as the shell would",
       [](const TempDir& d) { page_of_user(d, 0, 0755, 0444); }, false},
      // A new file takes the directory's group there; the user's own group is given back.
      {"the owner replaces the page in a setgid directory of another group",
       [](const TempDir& d) { page_of_user(d, 12345, 02777, 0664); }, true},
  };
  const std::string data = test::data_file(kFamily);
  for (const OwnerCase& c : cases) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    test::write_file(dir / "idata.kvr", data);
    c.setup(dir);
    const std::string before = owner_and_mode(dir / "site/p.html");
    const Outcome o = test::run_shell(
        dir.path(), std::string(c.as_user ? kAsUser : "") + "\"$GENLIST\" site/p.html");
    EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
    EXPECT_EQ(test::read_file(dir / "site/p.html"), run_in_memory(data).page) << c.name;
    EXPECT_EQ(owner_and_mode(dir / "site/p.html"), before) << c.name;
    EXPECT_EQ(test::list_dir(dir / "site"), std::vector<std::string>{"p.html"}) << c.name;
  }
}

TEST(Faults, ClosedStandardOutputDoesNotStopThePage) {
  TempDir dir;
  const std::string data = many_people(100000);
  test::write_file(dir / "idata.kvr", data);
  test::write_file(dir / "p.html", kOldPage);
  // The report is far longer than the pipe holds, so `head` is gone before it is written.
  const Outcome o = test::run_shell(dir.path(), "{ \"$GENLIST\" p.html; echo $? >&2; } | head -1");
  EXPECT_EQ(o.out, "p.html = filename\n");
  EXPECT_EQ(o.err, "genlist: cannot write standard output: Broken pipe\n1\n");
  EXPECT_TRUE(test::read_file(dir / "p.html") == run_in_memory(data).page)
      << "the page is not the whole new page";
}

TEST(Faults, PageNameShownWhileTheDataFileWaits) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "idata.kvr").c_str(), 0644), 0);
  Background b = start(dir.path(), {"p.html"}, true);
  // The program now waits for a writer to open the pipe; what it has said by then is all the
  // user sees.
  pollfd ready{b.out, POLLIN, 0};
  std::string first;
  if (::poll(&ready, 1, 5000) == 1) first = read_out(b, 1);
  EXPECT_EQ(first, "p.html = filename\n");
  const std::string data = test::data_file(kFamily);
  const int fd = ::open((dir / "idata.kvr").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  ::close(fd);
  const Outcome o = finish(b, first);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, run_in_memory(data, "p.html").console);
  EXPECT_EQ(test::read_file(dir / "p.html"), run_in_memory(data).page);
}
}  // namespace
}  // namespace genlist
