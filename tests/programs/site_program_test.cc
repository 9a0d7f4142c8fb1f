// genlist --site through the real program: the linked page's report, the site's files with the
// marker and the pictures, the refusal of a directory it did not write, the replacement of its
// own, and its directory never the one that holds the data file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "support/site_crawl.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using test::Outcome;
using test::TempDir;

// The files of the site in `dir`, the pictures among the copies.
void read_site(const std::string& dir, std::map<std::string, std::string>& files,
               std::map<std::string, std::string>& copies) {
  for (const std::string& name : test::list_dir(dir)) {
    const std::string bytes = test::read_file(dir + "/" + name);
    (name.ends_with(".gif") ? copies : files)[name] = bytes;
  }
}

const std::vector<test::Person> kPeople = {
    {"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", "2 FEB 1980"},
    {"I2", "Ole", "", "Berg", "M", "", ""},
    {"I3", "Kari", "", "Dahl", "F", "1850", ""},
    {"I4", "Tor", "", "", "M", "", ""},
};

TEST(SiteProgram, WritesTheSiteWithTheLinkedPagesReport) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", test::data_file(kPeople));
  const Outcome linked = test::run_genlist(dir.path(), {"--linked", "p.html"});
  const Outcome site = test::run_genlist(dir.path(), {"--title", "Berg <&> Dahl", "--site", "s"});
  ASSERT_EQ(site.status, 0) << site.err;
  EXPECT_EQ(site.out, "s" + linked.out.substr(6));
  EXPECT_EQ(site.err, linked.err);
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> copies;
  read_site(dir / "s", files, copies);
  EXPECT_EQ(files.count(".genlist-site"), 1u);
  files.erase(".genlist-site");
  const std::vector<std::string> expected = {"berg.html", "dahl.html", "index.html",
                                             "no-surname.html", "style.css"};
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  EXPECT_EQ(names, expected);
  // The pictures are the build's own.
  EXPECT_EQ(copies.size(), 2u);
  for (const auto& [name, bytes] : copies) {
    EXPECT_TRUE(bytes.starts_with("GIF8")) << name;
    EXPECT_EQ(bytes, test::read_file(std::string(GENLIST_SOURCE_DIR) + "/examples/" + name));
  }
  const test::SiteCrawl crawl = test::crawl_site(files, copies);
  for (const std::string& f : crawl.faults) ADD_FAILURE() << f;
  EXPECT_EQ(crawl.entries, kPeople.size());
  EXPECT_NE(files["index.html"].find("<title>Berg &lt;&amp;&gt; Dahl</title>"), std::string::npos);
  EXPECT_NE(files["index.html"].find("<a href=\"berg.html\">Berg</a> (2, 1900&ndash;1980)"),
            std::string::npos);
  // Beside it only what was there, and -q leaves the report out.
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"idata.kvr", "p.html", "s"}));
  const Outcome quiet = test::run_genlist(dir.path(), {"-q", "--site", "s"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
}

TEST(SiteProgram, ReplacesItsOwnSiteAndNothingElse) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", test::data_file(kPeople));
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--site", "s"}).status, 0);
  // A second run over other people: the old pages go, nothing is left beside the site.
  test::write_file(dir / "idata.kvr", test::data_file({{"I9", "Eva", "", "Lund", "F", "", ""}}));
  const Outcome again = test::run_genlist(dir.path(), {"-q", "--site", "s"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"idata.kvr", "s"}));
  EXPECT_EQ(test::list_dir(dir / "s"),
            (std::vector<std::string>{".genlist-site", "female.gif", "index.html", "lund.html",
                                      "male.gif", "style.css"}));
  // A directory genlist did not write is refused before anything is read or written.
  ASSERT_EQ(::mkdir((dir / "mine").c_str(), 0755), 0);
  test::write_file(dir / "mine/notes.txt", "mine");
  const Outcome refused = test::run_genlist(dir.path(), {"--site", "mine"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "mine = filename\n");
  EXPECT_NE(refused.err.find("genlist: "), std::string::npos);
  EXPECT_NE(refused.err.find("mine"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(".genlist-site"), std::string::npos) << refused.err;
  EXPECT_EQ(test::list_dir(dir / "mine"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(test::read_file(dir / "mine/notes.txt"), "mine");
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"idata.kvr", "mine", "s"}));
  // Nor is the directory of the data file ever replaced, marked or not.
  for (const char* site : {".", "../"}) {
    const Outcome here = test::run_genlist(dir.path(), {"--site", site});
    EXPECT_EQ(here.status, 1) << site;
  }
  test::write_file(dir / ".genlist-site", "");
  const Outcome marked = test::run_genlist(dir.path(), {"--site", "."});
  EXPECT_EQ(marked.status, 1);
  EXPECT_NE(marked.err.find("holds the data file idata.kvr"), std::string::npos) << marked.err;
  EXPECT_TRUE(test::exists(dir / "idata.kvr"));
  // No directory named: a usage error.
  const Outcome unnamed = test::run_genlist(dir.path(), {"--site"});
  EXPECT_EQ(unnamed.status, 2);
  EXPECT_EQ(unnamed.out, "");
  EXPECT_EQ(unnamed.err,
            "genlist: --site needs one directory to write the site in (see genlist --help)\n");
}

// A run ended by SIGTERM while the new site is written beside the old: the old site whole, or the
// new one where the signal came once it was in place, and nothing beside it.
TEST(SiteProgram, AnInterruptedRunKeepsTheOldSite) {
  TempDir dir;
  std::vector<test::Person> many;
  for (int i = 0; i < 20000; ++i) {
    many.push_back({"I" + std::to_string(i), "Anna", "Maria", "Berg", "F", "1900", "1980"});
  }
  test::write_file(dir / "idata.kvr", test::data_file(kPeople));
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--site", "s"}).status, 0);
  const std::vector<std::string> old_files = test::list_dir(dir / "s");
  const std::string old_index = test::read_file(dir / "s/index.html");
  test::write_file(dir / "idata.kvr", test::data_file(many));
  bool interrupted = false;
  for (int attempt = 0; attempt < 5 && !interrupted; ++attempt) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = test::spawn(dir.path(), {GENLIST_BINARY, "-q", "--site", "s"}, null, null);
    ::close(null);
    // Signalled once the new directory is there beside the old.
    bool beside = false;
    for (int wait = 0; wait < 20000 && !beside; ++wait) {
      for (const std::string& name : test::list_dir(dir.path())) beside |= name.starts_with(".s.");
      if (!beside) ::usleep(100);
    }
    if (beside) ::kill(pid, SIGTERM);
    const int status = test::wait_status(pid);
    EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"idata.kvr", "s"}));
    if (status == 128 + SIGTERM && test::read_file(dir / "s/index.html") == old_index) {
      interrupted = true;
      EXPECT_EQ(test::list_dir(dir / "s"), old_files);
    } else {
      // Finished, or ended once the new site was in place: the new site is whole.
      EXPECT_TRUE(status == 0 || status == 128 + SIGTERM) << status;
      EXPECT_TRUE(test::exists(dir / "s/.genlist-site"));
      EXPECT_NE(test::read_file(dir / "s/index.html").find("(20000, 1900&ndash;1980)"),
                std::string::npos);
      // Back to the old site for the next attempt.
      test::write_file(dir / "idata.kvr", test::data_file(kPeople));
      ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--site", "s"}).status, 0);
      test::write_file(dir / "idata.kvr", test::data_file(many));
    }
  }
  EXPECT_TRUE(interrupted) << "no run was interrupted while its new site was written";
}

// The other styles' pages of the same data are as they were: the site holds the linked page's
// entries, and writing it leaves both pages alone.
TEST(SiteProgram, OtherPagesUnchanged) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", test::data_file(kPeople));
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "a.html"}).status, 0);
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--linked", "b.html"}).status, 0);
  const std::string classic = test::read_file(dir / "a.html");
  const std::string linked = test::read_file(dir / "b.html");
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--site", "s"}).status, 0);
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "c.html"}).status, 0);
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--linked", "d.html"}).status, 0);
  EXPECT_EQ(test::read_file(dir / "a.html"), classic);
  EXPECT_EQ(test::read_file(dir / "c.html"), classic);
  EXPECT_EQ(test::read_file(dir / "d.html"), linked);
  const std::string berg = test::read_file(dir / "s/berg.html");
  const std::size_t entry = berg.find("<p id=\"I1\">");
  ASSERT_NE(entry, std::string::npos);
  const std::string text = berg.substr(entry, berg.find("</p>", entry) - entry);
  EXPECT_NE(linked.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace genlist
