// Tests of replacing an output file: what stands in its place after a run that succeeds, gives
// up, runs out of memory or finds its input changed, and that nothing else is left beside it.
#include "common/replace_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

using test::TempDir;

const std::string kOld = "old contents\n";
const std::string kNew = "new contents\n";

// "contents (mode)" of a file, or "none".
std::string state(const std::string& path) {
  const std::string mode = test::mode_of(path);
  if (mode == "none") return mode;
  return test::escape(test::read_file(path)) + " (" + mode + ")";
}

std::string new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return test::octal_mode(0666 & ~mask);
}

bool write_new(Writer& out) {
  out.put(kNew);
  return true;
}

struct ReplaceCase {
  const char* name;
  std::string page;  // the file's name in the test's directory
  bool existing;     // an old file of mode 0640 stands there
  bool (*produce)(Writer&);
  bool valid;  // what the input check answers
  bool kept;   // the old file is the one the contents are made from
  bool ok;
  std::string diag;  // "%s" for the file's path
  std::string after;
};

TEST(ReplaceFile, OutcomesAndWhatIsLeft) {
  const std::string fresh = test::escape(kNew) + " (" + new_file_mode() + ")";
  const std::string old = test::escape(kOld) + " (0640)";
  const ReplaceCase cases[] = {
      {"a new file", "p.html", false, write_new, true, false, true, "", fresh},
      {"an old file replaced, its mode kept", "p.html", true, write_new, true, false, true, "",
       test::escape(kNew) + " (0640)"},
      // A temporary name made from a name this long would be too long.
      {"the longest name", std::string(255, 'n'), true, write_new, true, false, true, "",
       test::escape(kNew) + " (0640)"},
      {"the producer gives up", "p.html", true,
       [](Writer& out) {
         out.put("half");
         return false;
       },
       true, false, false, "", old},
      {"memory runs out while writing", "p.html", true,
       [](Writer& out) -> bool {
         out.put(std::string(1 << 20, 'x'));
         throw std::bad_alloc();
       },
       true, false, false, "genlist: cannot write %s: Cannot allocate memory\n", old},
      {"memory runs out while writing a new file", "p.html", false,
       [](Writer&) -> bool { throw std::bad_alloc(); }, true, false, false,
       "genlist: cannot write %s: Cannot allocate memory\n", "none"},
      {"the input changed", "p.html", true, write_new, false, false, false, "", old},
      {"the input changed, no old file", "p.html", false, write_new, false, false, false, "",
       "none"},
      {"the old file is the input", "p.html", true, write_new, true, true, false,
       "genlist: will not write over the input\n", old},
  };
  for (const bool unnamed : {true, false}) {
    for (const ReplaceCase& c : cases) {
      const std::string label = std::string(c.name) + (unnamed ? "" : ", named temporary file");
      TempDir dir;
      const std::string path = dir / c.page;
      if (c.existing) {
        test::write_file(path, kOld);
        ::chmod(path.c_str(), 0640);
      }
      struct stat input {};
      ::stat(path.c_str(), &input);
      std::string sink;
      Diagnostics diag("genlist", &sink);
      ReplaceOptions options;
      options.unnamed_temporary = unnamed;
      if (c.kept) {
        options.keep = &input;
        options.keep_path = path;
        options.keep_message = "will not write over the input";
      }
      const bool valid = c.valid;
      options.still_valid = [valid] { return valid; };
      EXPECT_EQ(replace_file(path, c.produce, diag, options), c.ok) << label;
      std::string expected = c.diag;
      if (const std::size_t at = expected.find("%s"); at != std::string::npos) {
        expected.replace(at, 2, path);
      }
      EXPECT_EQ(sink, expected) << label;
      EXPECT_EQ(state(path), c.after) << label;
      const std::vector<std::string> left = test::list_dir(dir.path());
      EXPECT_EQ(left,
                c.after == "none" ? std::vector<std::string>{} : std::vector<std::string>{c.page})
          << label << ": files made or removed";
    }
  }
}

TEST(ReplaceFile, InputCheckedOnceTheNewContentsAreCompleteAndBeforeTheyReplaceTheOld) {
  for (const bool unnamed : {true, false}) {
    TempDir dir;
    const std::string path = dir / "p.html";
    test::write_file(path, kOld);
    bool produced = false;
    std::vector<std::string> seen;  // what the check found, each time it was asked
    ReplaceOptions options;
    options.unnamed_temporary = unnamed;
    options.still_valid = [&] {
      seen.push_back(std::string(produced ? "complete" : "incomplete") + ", old file " +
                     (test::read_file(path) == kOld ? "still there" : "gone"));
      return true;
    };
    std::string sink;
    Diagnostics diag("genlist", &sink);
    EXPECT_TRUE(replace_file(
        path,
        [&](Writer& out) {
          out.put(kNew);
          produced = true;
          return true;
        },
        diag, options));
    EXPECT_EQ(seen, std::vector<std::string>{"complete, old file still there"}) << unnamed;
    EXPECT_EQ(test::read_file(path), kNew);
  }
}

TEST(ReplaceFile, OnlyTheInputsOwnNameIsKept) {
  struct Case {
    const char* name;
    const char* page;  // the name written, beside the input "in.kvr" and its hard link "other"
    bool ok;
  } cases[] = {
      {"the input's own name", "in.kvr", false},
      {"another hard link to the input", "other", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::write_file(dir / "in.kvr", kOld);
    ASSERT_EQ(::link((dir / "in.kvr").c_str(), (dir / "other").c_str()), 0);
    struct stat input {};
    ASSERT_EQ(::stat((dir / "in.kvr").c_str(), &input), 0);
    ReplaceOptions options;
    options.keep = &input;
    options.keep_path = dir / "in.kvr";
    options.keep_message = "will not write over the input";
    std::string sink;
    Diagnostics diag("genlist", &sink);
    EXPECT_EQ(replace_file(dir / c.page, write_new, diag, options), c.ok) << c.name;
    EXPECT_EQ(test::read_file(dir / "in.kvr"), kOld) << c.name << ": the input is lost";
    EXPECT_EQ(test::read_file(dir / c.page), c.ok ? kNew : kOld) << c.name;
    EXPECT_EQ(sink, c.ok ? "" : "genlist: will not write over the input\n") << c.name;
  }
}

// A file that must not be replaced is kept whether it was there from the start or appeared while
// the new one was written; a free name takes the new file.
TEST(ReplaceFile, ExistingFileKeptWhenAskedTo) {
  struct Case {
    const char* name;
    bool existing;  // the old file is there from the start
    bool appears;   // another program writes the old file while the new one is made
    bool ok;
  } cases[] = {
      {"a free name", false, false, true},
      {"a file there from the start", true, false, false},
      {"a file that appears meanwhile", false, true, false},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      const std::string label = std::string(c.name) + (unnamed ? "" : ", named temporary file");
      TempDir dir;
      const std::string path = dir / "out.kvr";
      if (c.existing) test::write_file(path, kOld);
      ReplaceOptions options;
      options.unnamed_temporary = unnamed;
      options.exists_message = "out.kvr exists";
      std::string sink;
      Diagnostics diag("genlist-import", &sink);
      const bool ok = replace_file(
          path,
          [&](Writer& out) {
            if (c.appears) test::write_file(path, kOld);
            out.put(kNew);
            return true;
          },
          diag, options);
      EXPECT_EQ(ok, c.ok) << label;
      EXPECT_EQ(sink, c.ok ? "" : "genlist-import: out.kvr exists\n") << label;
      EXPECT_EQ(test::read_file(path), c.ok ? kNew : kOld) << label;
      EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"out.kvr"})
          << label << ": files made or removed";
    }
  }
}

// Where the file system has no unnamed files, the temporary file has its name while it is
// written: a signal that comes then must wait, keep the old file and leave no name behind.
TEST(ReplaceFile, SignalWhileANamedTemporaryFileIsWrittenKeepsTheOldFile) {
  struct Case {
    const char* name;
    int sig;
    bool ignored;  // the signal's disposition is SIG_IGN, as under nohup
    int status;    // the exit status of the child that replaces the file, or 128 + the signal
    std::string after;
  } cases[] = {
      {"SIGINT", SIGINT, false, 128 + SIGINT, kOld},
      {"SIGTERM", SIGTERM, false, 128 + SIGTERM, kOld},
      {"SIGHUP", SIGHUP, false, 128 + SIGHUP, kOld},
      {"SIGHUP ignored", SIGHUP, true, 0, kNew},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string path = dir / "p.html";
    test::write_file(path, kOld);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.ignored) ::signal(c.sig, SIG_IGN);
      ReplaceOptions options;
      options.unnamed_temporary = false;
      std::string sink;
      Diagnostics diag("genlist", &sink);
      const bool ok = replace_file(
          path,
          [&](Writer& out) {
            out.put(kNew.substr(0, 4));
            ::kill(::getpid(), c.sig);
            out.put(kNew.substr(4));
            return true;
          },
          diag, options);
      _exit(ok && sink.empty() ? 0 : 1);
    }
    EXPECT_EQ(test::wait_status(pid), c.status) << c.name;
    EXPECT_EQ(test::read_file(path), c.after) << c.name;
    EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"p.html"})
        << c.name << ": files made or removed";
  }
}

}  // namespace
}  // namespace genlist
