// Runs of the real programs ended by SIGINT, SIGTERM or SIGHUP while the new output file has its
// temporary name: the rename over the old output that follows flushes the file first on ext4,
// milliseconds for outputs of a few megabytes, and a signal then must not leave the name behind.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

using test::TempDir;

// A data file of `count` people with every shown field filled: the same record but for its
// identifier, quick to make even under AddressSanitizer.
std::string people(int count) {
  const std::string block = test::block(
      test::field_lines({"", "Anna", "Maria", "Bergström", "F", "1 JAN 1900", "2 FEB 1980"}));
  const std::size_t id_end = block.find('\n', block.find('\n') + 1);  // the identifier's line
  std::string s;
  s.reserve((block.size() + 8) * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    s.append(block, 0, id_end).append("I" + std::to_string(i)).append(block, id_end);
  }
  return s + std::string(kKvrEndOfData) + "\n";
}

// GEDCOM individuals whose data file records are a few hundred bytes each.
std::string gedcom(int count) {
  std::string s = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 0; i < count; ++i) {
    s += "0 @I" + std::to_string(i) +
         "@ INDI\n1 NAME Anna Maria /Bergström/\n1 SEX F\n1 BIRT\n2 DATE 1 JAN 1900\n"
         "2 PLAC Sankt Nikolai församling, Stockholm, Sverige\n1 DEAT\n2 DATE 2 FEB 1980\n"
         "2 PLAC Uppsala domkyrkoförsamling, Uppsala, Sverige\n1 OCCU Lärarinna\n";
  }
  return s + "0 TRLR\n";
}

struct Program {
  const char* name;
  std::vector<std::string> argv;
  const char* input;  // the input's name in the run's directory
  std::string (*make_input)();
  const char* output;  // the output's name there, an old output standing in its place
  std::string old_output;
};

// Sizes that make outputs of 2 to 4 MB: a rename window of about a millisecond, runs of a
// fraction of a second even under AddressSanitizer.
std::vector<Program> programs() {
  const std::string old_page = "<html>old page</html>\n";
  std::vector<Program> list = {
      {"genlist",
       {GENLIST_BINARY, "-q", "p.html"},
       "idata.kvr",
       [] { return people(20000); },
       "p.html",
       old_page},
      {"genlist --linked",
       {GENLIST_BINARY, "-q", "--linked", "p.html"},
       "idata.kvr",
       [] { return people(20000); },
       "p.html",
       old_page},
  };
#ifdef GENLIST_IMPORT_BINARY
  list.push_back({"genlist-import",
                  {GENLIST_IMPORT_BINARY, "-f", "--no-pictures", "family.ged"},
                  "family.ged",
                  [] { return gedcom(15000); },
                  "idata.kvr",
                  "hand-edited data\n"});
#endif
  return list;
}

bool ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Watches `dir` until a temporary file's name shows in it, then sends `sig` to the run at once;
// false when the run ended first.
bool signal_once_named(pid_t pid, const std::string& dir, int sig) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && !ended(pid)) {
    bool named = false;
    if (DIR* d = ::opendir(dir.c_str())) {
      while (const dirent* e = ::readdir(d)) named |= std::strncmp(e->d_name, ".genlist-", 9) == 0;
      ::closedir(d);
    }
    if (named) return ::kill(pid, sig) == 0;
  }
  return false;
}

// Starts the program in `dir`, its output to /dev/null and its messages to the file `err`.
pid_t start(const Program& p, const std::string& dir, const std::string& err) {
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const int log = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const pid_t pid = test::spawn(dir, p.argv, out, log);
  ::close(out);
  ::close(log);
  return pid;
}

TEST(Signals, EndTheRunOnlyOnceTheTemporaryNameIsGone) {
  const std::vector<std::pair<const char*, int>> signals = {
      {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
  TempDir logs;
  const std::string err = logs / "err";
  // Elsewhere the rename does not wait for the file's blocks, too short a time to be hit.
  struct statfs fs {};
  if (::statfs(logs.path().c_str(), &fs) != 0 || fs.f_type != EXT4_SUPER_MAGIC) {
    GTEST_SKIP() << "the temporary directory is not on ext4";
  }
  for (const Program& p : programs()) {
    const std::string input = p.make_input();
    std::vector<std::string> files{p.input, p.output};
    std::sort(files.begin(), files.end());
    // The complete new output, from a run left alone.
    std::string fresh;
    {
      TempDir dir;
      test::write_file(dir / p.input, input);
      test::write_file(dir / p.output, p.old_output);
      ASSERT_EQ(test::wait_status(start(p, dir.path(), err)), 0)
          << p.name << ": " << test::read_file(err);
      fresh = test::read_file(dir / p.output);
      ASSERT_NE(fresh, p.old_output) << p.name;
    }
    for (const auto& [signal_name, sig] : signals) {
      const std::string label = std::string(p.name) + ", " + signal_name;
      // A signal sent once the name is seen may still come after the rename on a busy machine,
      // and the run then ends as usual; such a run is tried again.
      bool hit = false;
      for (int attempt = 0; attempt < 10 && !hit; ++attempt) {
        TempDir dir;
        test::write_file(dir / p.input, input);
        test::write_file(dir / p.output, p.old_output);
        const pid_t pid = start(p, dir.path(), err);
        const bool sent = signal_once_named(pid, dir.path(), sig);
        const int status = test::wait_status(pid);
        const std::string output = test::read_file(dir / p.output);
        EXPECT_EQ(test::list_dir(dir.path()), files) << label << ": files made or removed";
        EXPECT_TRUE(output == p.old_output || output == fresh)
            << label << ": the output is neither the old one nor the new one whole ("
            << output.size() << " bytes)";
        if (!sent) continue;
        hit = status == 128 + sig;
        EXPECT_TRUE(hit || status == 0)
            << label << ": status " << status << ", " << test::read_file(err);
      }
      EXPECT_TRUE(hit) << label << ": no run was ended by the signal";
    }
  }
}

}  // namespace
}  // namespace genlist
