// Replacing a directory on the real file system: what is accepted ends as exactly the new files
// and the marker, what is refused and what is abandoned (a failure, a signal) are left as they
// were, and nothing is ever left beside the directory or removed outside it.
#include "common/replace_directory.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string kMarker(kSiteMarker);

// Everything under `root`, links not followed: each entry's path, kind and contents (a link's
// target), so that a comparison shows any file made, removed or changed.
std::vector<std::string> snapshot(const std::string& root) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.lexically_relative(root).string();
    const fs::file_status st = fs::symlink_status(p);
    if (fs::is_symlink(st)) {
      entries.push_back(name + " -> " + fs::read_symlink(p).string());
    } else if (fs::is_directory(st)) {
      entries.push_back(name + "/ " + test::mode_of(p));
    } else {
      entries.push_back(name + " " + test::mode_of(p) + " " + test::read_file(p));
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A site an earlier run left: the marker, pages, and a folder of its own.
void make_old_site(const std::string& site) {
  fs::create_directories(site + "/sub/deeper");
  test::write_file(site + "/" + kMarker, "old marker");
  test::write_file(site + "/index.html", "old index");
  test::write_file(site + "/Berg.html", "old Berg");
  test::write_file(site + "/sub/deeper/x", "old x");
}

// Whether SIGINT, SIGTERM and SIGHUP are as the test runner has them (by default) again: the
// replacement's handlers are its own only while it lives.
bool handlers_restored() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return false;
  }
  return true;
}

Produce text(std::string_view bytes) {
  return [bytes](Writer& out) {
    out.put(bytes);
    return true;
  };
}

// Writes the new site's two files (one of them copied) into `dir`; the replacement's outcome.
bool write_site(DirectoryReplacement& r, const std::string& dir, const std::string& picture,
                Diagnostics& diag) {
  return r.begin(dir, diag) && r.write_file("index.html", text("new index"), diag) &&
         r.copy_file(picture, "male.gif", diag) && r.commit(diag);
}

// Sets the umask for a test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(ReplaceDirectory, AcceptedTargetsEndWithExactlyTheNewFilesAndTheMarker) {
  struct Case {
    const char* name;
    void (*make)(const std::string& site);  // what stands at the name before
    const char* arg;                        // how the directory is named, within the parent
    const char* mode;                       // the directory's permissions after
  };
  static const Case kCases[] = {
      {"absent", [](const std::string&) {}, "site", "0755"},
      {"empty", [](const std::string& s) { fs::create_directory(s); }, "site", "0755"},
      {"empty, mode kept",
       [](const std::string& s) {
         fs::create_directory(s);
         ::chmod(s.c_str(), 0750);
       },
       "site", "0750"},
      {"an old site", make_old_site, "site", "0755"},
      {"an old site, read-only",
       [](const std::string& s) {
         make_old_site(s);
         ::chmod(s.c_str(), 0555);
       },
       "site", "0555"},
      {"named with a slash", make_old_site, "site/", "0755"},
      {"named by '.'", make_old_site, "site/.", "0755"},
  };
  const Umask mask(022);
  for (const bool exchange : {true, false}) {
    for (const Case& c : kCases) {
      const std::string label = std::string(c.name) + (exchange ? "" : ", without exchange");
      TempDir dir;
      fs::create_directory(dir / "parent");
      test::write_file(dir / "male.gif", "GIF89a");
      c.make(dir / "parent/site");
      std::string messages;
      Diagnostics diag("genlist", &messages);
      {
        DirectoryReplacement r(exchange);
        EXPECT_TRUE(write_site(r, dir / ("parent/" + std::string(c.arg)), dir / "male.gif", diag))
            << label;
        EXPECT_TRUE(handlers_restored()) << label << ": once committed";
      }
      EXPECT_EQ(messages, "") << label;
      EXPECT_EQ(test::list_dir(dir / "parent"), std::vector<std::string>{"site"})
          << label << ": left beside it";
      EXPECT_EQ(test::mode_of(dir / "parent/site"), c.mode) << label;
      const std::vector<std::string> site{
          kMarker + " 0644 " + test::read_file(dir / ("parent/site/" + kMarker)),
          "index.html 0644 new index", "male.gif 0644 GIF89a"};
      EXPECT_EQ(snapshot(dir / "parent/site"), site) << label;
      EXPECT_NE(test::read_file(dir / ("parent/site/" + kMarker)).find("genlist"),
                std::string::npos)
          << label;
      EXPECT_EQ(test::read_file(dir / "male.gif"), "GIF89a") << label << ": the source";
    }
  }
}

TEST(ReplaceDirectory, RefusedTargetsAreLeftAsTheyWereAndNothingIsMade) {
  struct Case {
    const char* name;
    void (*make)(const std::string& parent);  // fills the parent
    const char* arg;                          // the directory asked for, within the parent
    const char* message;                      // after "genlist: ", with the name asked for
  };
  static const Case kCases[] = {
      {"a file", [](const std::string& p) { test::write_file(p + "/photos", "my page"); }, "photos",
       "'%' is a file, not a directory; nothing was written"},
      {"a folder without the marker",
       [](const std::string& p) {
         fs::create_directory(p + "/photos");
         test::write_file(p + "/photos/me.jpg", "JPEG");
       },
       "photos",
       "'%' is not empty and is no site genlist wrote (it has no .genlist-site); nothing was "
       "written"},
      {"a marker that is a folder",
       [](const std::string& p) { fs::create_directories(p + "/photos/.genlist-site"); }, "photos",
       "'%' is not empty and is no site genlist wrote (it has no .genlist-site); nothing was "
       "written"},
      {"a folder named by '.'",
       [](const std::string& p) {
         fs::create_directory(p + "/home");
         test::write_file(p + "/home/notes.txt", "notes");
       },
       "home/.",
       "'%' is not empty and is no site genlist wrote (it has no .genlist-site); nothing was "
       "written"},
      {"a link to a site",
       [](const std::string& p) {
         make_old_site(p + "/real");
         fs::create_directory_symlink("real", p + "/site");
       },
       "site", "'%' is a symbolic link, not a directory genlist wrote; nothing was written"},
      {"a dangling link", [](const std::string& p) { fs::create_symlink("nowhere", p + "/site"); },
       "site", "'%' is a symbolic link, not a directory genlist wrote; nothing was written"},
      {"a missing parent", [](const std::string&) {}, "no/site",
       "cannot write '%': #/no: No such file or directory"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    c.make(dir.path());
    const std::vector<std::string> before = snapshot(dir.path());
    const std::string arg = dir / c.arg;
    std::string messages;
    Diagnostics diag("genlist", &messages);
    {
      DirectoryReplacement r;
      EXPECT_FALSE(r.begin(arg, diag)) << c.name;
      EXPECT_FALSE(r.write_file("index.html", text("new"), diag)) << c.name;
      EXPECT_FALSE(r.commit(diag)) << c.name;
    }
    std::string expected = c.message;
    expected.replace(expected.find('%'), 1, arg);
    if (const std::size_t at = expected.find('#'); at != std::string::npos) {
      expected.replace(at, 1, dir.path());
    }
    EXPECT_EQ(messages.substr(0, messages.find('\n') + 1), "genlist: " + expected + "\n") << c.name;
    EXPECT_EQ(snapshot(dir.path()), before) << c.name;
  }
}

// A run that fails (a file not written, the directory changed by someone else meanwhile) keeps
// the old site as it was and leaves nothing beside it.
TEST(ReplaceDirectory, AbandonedRunsLeaveTheOldSiteWhole) {
  struct Case {
    const char* name;
    void (*make)(const std::string& site);
    // Writes into the replacement and commits or not; whether it committed.
    bool (*run)(DirectoryReplacement& r, const std::string& site, Diagnostics& diag);
    const char* message;  // the first message, after "genlist: "
  };
  static const Case kCases[] = {
      {"destroyed after two files", make_old_site,
       [](DirectoryReplacement& r, const std::string&, Diagnostics& diag) {
         EXPECT_TRUE(r.write_file("index.html", text("new"), diag));
         EXPECT_TRUE(r.write_file("Berg.html", text("new"), diag));
         return false;  // no commit()
       },
       ""},
      {"a page that failed", make_old_site,
       [](DirectoryReplacement& r, const std::string&, Diagnostics& diag) {
         return r.write_file("index.html", text("new"), diag) &&
                r.write_file(
                    "Berg.html", [](Writer&) { return false; }, diag) &&
                r.commit(diag);
       },
       ""},
      {"a picture that cannot be read", make_old_site,
       [](DirectoryReplacement& r, const std::string& site, Diagnostics& diag) {
         return r.copy_file(site + "/../none.gif", "male.gif", diag) && r.commit(diag);
       },
       "cannot read #/../none.gif: No such file or directory"},
      {"a file name with a slash", make_old_site,
       [](DirectoryReplacement& r, const std::string&, Diagnostics& diag) {
         return r.write_file("sub/x", text("new"), diag) && r.commit(diag);
       },
       "cannot write #/sub/x: Invalid argument"},
      {"the marker written as a page", make_old_site,
       [](DirectoryReplacement& r, const std::string&, Diagnostics& diag) {
         return r.write_file(kSiteMarker, text("new"), diag) && r.commit(diag);
       },
       "cannot write #/.genlist-site: File exists"},
  };
  for (const bool exchange : {true, false}) {
    for (const Case& c : kCases) {
      TempDir dir;
      const std::string site = dir / "site";
      c.make(site);
      const std::vector<std::string> before = snapshot(dir.path());
      std::string messages;
      Diagnostics diag("genlist", &messages);
      {
        DirectoryReplacement r(exchange);
        ASSERT_TRUE(r.begin(site, diag)) << c.name << messages;
        EXPECT_EQ(test::list_dir(dir.path()).size(), 2u) << c.name << ": the new one beside it";
        EXPECT_FALSE(c.run(r, site, diag)) << c.name;
        EXPECT_FALSE(handlers_restored()) << c.name << ": while it lives";
      }
      EXPECT_TRUE(handlers_restored()) << c.name;
      std::string expected = c.message;
      if (const std::size_t at = expected.find('#'); at != std::string::npos) {
        expected.replace(at, 1, site);
      }
      EXPECT_EQ(messages.substr(0, messages.find('\n') + 1),
                expected.empty() ? "" : "genlist: " + expected + "\n")
          << c.name;
      EXPECT_EQ(snapshot(dir.path()), before) << c.name;
    }
  }
}

// What took the name while the new site was written is someone else's: it is neither replaced
// nor removed, and the new site goes.
TEST(ReplaceDirectory, ADirectoryChangedMeanwhileIsNeitherReplacedNorRemoved) {
  struct Case {
    const char* name;
    void (*make)(const std::string& site);
    void (*meddle)(const std::string& site);
    std::vector<std::string> after;  // the parent's snapshot at the end
  };
  const Umask mask(022);
  const Case cases[] = {
      {"a file put in the empty directory",
       [](const std::string& s) { fs::create_directory(s); },
       [](const std::string& s) { test::write_file(s + "/mine.txt", "mine"); },
       {"site/ 0755", "site/mine.txt 0644 mine"}},
      {"a folder made where nothing was",
       [](const std::string&) {},
       [](const std::string& s) {
         fs::create_directory(s);
         test::write_file(s + "/mine.txt", "mine");
       },
       {"site/ 0755", "site/mine.txt 0644 mine"}},
      {"the old site renamed and a folder put in its place",
       make_old_site,
       [](const std::string& s) {
         fs::rename(s, s + "-kept");
         fs::create_directory(s);
         test::write_file(s + "/" + kMarker, "");
         test::write_file(s + "/mine.txt", "mine");
       },
       {"site-kept/ 0755", "site-kept/" + kMarker + " 0644 old marker",
        "site-kept/Berg.html 0644 old Berg", "site-kept/index.html 0644 old index",
        "site-kept/sub/ 0755", "site-kept/sub/deeper/ 0755", "site-kept/sub/deeper/x 0644 old x",
        "site/ 0755", "site/" + kMarker + " 0644 ", "site/mine.txt 0644 mine"}},
  };
  for (const bool exchange : {true, false}) {
    for (const Case& c : cases) {
      TempDir dir;
      const std::string site = dir / "site";
      c.make(site);
      std::string messages;
      Diagnostics diag("genlist", &messages);
      {
        DirectoryReplacement r(exchange);
        ASSERT_TRUE(r.begin(site, diag)) << c.name << messages;
        ASSERT_TRUE(r.write_file("index.html", text("new"), diag)) << c.name << messages;
        c.meddle(site);
        EXPECT_FALSE(r.commit(diag)) << c.name;
      }
      EXPECT_EQ(messages, "genlist: '" + site +
                              "' changed while the new one was written; nothing was "
                              "replaced\n")
          << c.name;
      EXPECT_EQ(snapshot(dir.path()), c.after) << c.name;
    }
  }
}

// Each in a child that the signal ends: the signal comes after a file is written, the writer
// sees it and gives up, and the child ends by it once the new directory is gone.
TEST(ReplaceDirectory, ASignalKeepsTheOldSiteAndEndsTheRunOnceTheNewOneIsGone) {
  struct Case {
    const char* name;
    int sig;
    bool ignored;  // SIG_IGN before, as under nohup: the run goes on and commits
    int status;    // the child's exit status, or 128 + the signal that ended it
  };
  static constexpr Case kCases[] = {
      {"SIGINT", SIGINT, false, 128 + SIGINT},
      {"SIGTERM", SIGTERM, false, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, false, 128 + SIGHUP},
      {"SIGTERM ignored", SIGTERM, true, 0},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    const std::string site = dir / "site";
    make_old_site(site);
    const std::vector<std::string> before = snapshot(dir.path());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.ignored) ::signal(c.sig, SIG_IGN);
      std::string messages;
      Diagnostics diag("genlist", &messages);
      {
        DirectoryReplacement r;
        if (!r.begin(site, diag) || !r.write_file("index.html", text("new"), diag)) _exit(10);
        ::raise(c.sig);
        // The writer sees it and stops at its next file.
        if (r.interrupted() == c.ignored) _exit(11);
        // Nor does it commit an interrupted run.
        if (r.commit(diag) != c.ignored) _exit(12);
      }
      _exit(messages.empty() ? 0 : 13);
    }
    EXPECT_EQ(test::wait_status(pid), c.status) << c.name;
    if (c.ignored) {
      EXPECT_EQ(test::list_dir(site), (std::vector<std::string>{kMarker, "index.html"})) << c.name;
      EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"site"}) << c.name;
    } else {
      EXPECT_EQ(snapshot(dir.path()), before) << c.name << ": the old site whole, nothing beside";
    }
  }
}

// A site its user made read-only, folders and all, is replaced all the same, as that user (root
// is let through by any permissions): the new one keeps the mode, the old one goes wholly.
TEST(ReplaceDirectory, AReadOnlySiteOfTheUsersOwnIsReplaced) {
  TempDir dir;
  const std::string site = dir / "site";
  make_old_site(site);
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(::lchown(e.path().c_str(), test::kUser, test::kUser), 0);
    }
    ASSERT_EQ(::chown(dir.path().c_str(), test::kUser, test::kUser), 0);
  }
  for (const char* sub : {"/sub/deeper", "/sub", ""}) ::chmod((site + sub).c_str(), 0555);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (as_root && (::setgroups(0, nullptr) != 0 || ::setgid(test::kUser) != 0 ||
                    ::setuid(test::kUser) != 0)) {
      _exit(10);
    }
    std::string messages;
    Diagnostics diag("genlist", &messages);
    DirectoryReplacement r;
    const bool ok =
        r.begin(site, diag) && r.write_file("index.html", text("new"), diag) && r.commit(diag);
    if (!messages.empty()) (void)::write(STDERR_FILENO, messages.data(), messages.size());
    _exit(ok ? 0 : 1);
  }
  EXPECT_EQ(test::wait_status(pid), 0);
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"site"});
  EXPECT_EQ(test::list_dir(site), (std::vector<std::string>{kMarker, "index.html"}));
  EXPECT_EQ(test::mode_of(site), "0555");
}

// The old site's tree goes without a link in it being followed: what a link points to, outside
// or inside, stays.
TEST(ReplaceDirectory, LinksInTheOldSiteAreRemovedNotFollowed) {
  for (const bool exchange : {true, false}) {
    TempDir dir;
    const std::string site = dir / "site";
    make_old_site(site);
    fs::create_directories(dir / "outside/photos");
    test::write_file(dir / "outside/photos/me.jpg", "JPEG");
    test::write_file(dir / "outside/notes.txt", "notes");
    fs::create_directory_symlink("../outside", site + "/out");
    fs::create_directory_symlink(dir / "outside/photos", site + "/sub/photos");
    fs::create_symlink(dir / "outside/notes.txt", site + "/notes.txt");
    const std::vector<std::string> outside = snapshot(dir / "outside");
    std::string messages;
    Diagnostics diag("genlist", &messages);
    {
      DirectoryReplacement r(exchange);
      ASSERT_TRUE(r.begin(site, diag)) << messages;
      ASSERT_TRUE(r.write_file("index.html", text("new"), diag)) << messages;
      ASSERT_TRUE(r.commit(diag)) << messages;
    }
    EXPECT_EQ(messages, "");
    EXPECT_EQ(snapshot(dir / "outside"), outside);
    EXPECT_EQ(test::list_dir(site), (std::vector<std::string>{kMarker, "index.html"}));
    EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"outside", "site"}));
  }
}

}  // namespace
}  // namespace genlist
