// The real program, run in a fresh directory: console output, page, messages and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "genlist/run.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using test::kFamily;
using test::Outcome;
using test::TempDir;

const std::string kConsoleBody =
    "Input file opened....\n\n"
    "ID: I1\n |FN: Anna\n |MN: Maria\n |SN: Berg\n\n"
    "ID: I2\n |FN: Ole\n |MN: \n |SN: Berg\n\n"
    "\nInput file read....\nNumber of individuals read =2\nInput file closed...\n";
const std::string kPage =
    "<html>\n<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n"
    "Individual: I1 <br />\n"
    "<img src='female.gif' /> Anna Maria Berg (1 JAN 1900 - 2 FEB 1980)<br />\n<br />\n"
    "Individual: I2 <br />\n<img src='male.gif' /> Ole  Berg ( - )<br />\n<br />\n"
    "</body></html>";
const std::string kNoDataHint =
    "genlist: the data file is idata.kvr in the current directory; genlist-import FILE.ged makes "
    "one from a GEDCOM file\n";
const std::string kOldPage = "<html>old page, must survive</html>\n";

TEST(EndToEnd, PageNames) {
  const std::string long_name = std::string(60, 'n') + ".html";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string page;  // where the page must be, relative to the run's directory
    std::string err = "";
  } cases[] = {
      {"no argument", {}, "temp.html"},
      {"one argument", {"family.html"}, "family.html"},
      {"two arguments use the default",
       {"a.html", "b.html"},
       "temp.html",
       "genlist: a single page name is taken; 'a.html' and 'b.html' are ignored and the page is "
       "temp.html\n"},
      {"three arguments",
       {"my", "family", "page.html"},
       "temp.html",
       "genlist: a single page name is taken; 'my', 'family' and 'page.html' are ignored and the "
       "page is temp.html\n"},
      {"name of 65 characters", {long_name}, long_name},
      {"no extension added", {"listing"}, "listing"},
      {"-- ends the options", {"--", "-h"}, "-h"},
      {"a page name after the options' end", {"--", "--"}, "--"},
      {"a name starting with ./", {"./-x"}, "-x"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::write_file(dir / "idata.kvr", test::data_file(kFamily));
    Outcome o = test::run_genlist(dir.path(), c.args);
    EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
    const std::string shown = c.args.size() == 1 ? c.args[0] : c.page;
    EXPECT_EQ(o.out, shown + " = filename\n" + kConsoleBody) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(test::read_file(dir / c.page), kPage) << c.name;
    std::vector<std::string> expected{c.page, "idata.kvr"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::list_dir(dir.path()), expected) << c.name << ": no stray files";
  }
}

TEST(EndToEnd, Options) {
  const std::string usage_tail =
      "to name a page that begins with '-', write ./-x or put -- before it (see genlist --help)\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output, or its first line for the usage
    std::string err;
  } cases[] = {
      {"help",
       {"--help"},
       0,
       "usage: genlist [-q] [--linked] [--site DIR] [--title TEXT] [PAGE]\n",
       ""},
      {"short help",
       {"-h"},
       0,
       "usage: genlist [-q] [--linked] [--site DIR] [--title TEXT] [PAGE]\n",
       ""},
      {"help before a page name",
       {"-h", "p.html"},
       0,
       "usage: genlist [-q] [--linked] [--site DIR] [--title TEXT] [PAGE]\n",
       ""},
      {"version", {"--version"}, 0, "genlist " GENLIST_VERSION "\n", ""},
      {"unknown option", {"-x"}, 2, "", "genlist: unknown option '-x'; " + usage_tail},
      {"unknown long option",
       {"--page=x"},
       2,
       "",
       "genlist: unknown option '--page=x'; to name a page that begins with '-', write "
       "./--page=x or put -- before it (see genlist --help)\n"},
      {"a lone dash",
       {"-"},
       2,
       "",
       "genlist: unknown option '-'; to name a page that begins with '-', write ./- or put -- "
       "before it (see genlist --help)\n"},
      {"--title without its text",
       {"--title"},
       2,
       "",
       "genlist: --title needs the title's text (see genlist --help)\n"},
      {"the first option decides",
       {"-x", "--help"},
       2,
       "",
       "genlist: unknown option '-x'; " + usage_tail},
  };
  for (const Case& c : cases) {
    TempDir dir;
    test::write_file(dir / "idata.kvr", test::data_file(kFamily));
    Outcome o = test::run_genlist(dir.path(), c.args);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.out.substr(0, o.out.find('\n') + 1), c.out) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"idata.kvr"})
        << c.name << ": nothing written";
  }
}

TEST(EndToEnd, ExampleWithALineDeletedWarnsWhereItFallsOutOfStep) {
  const std::string example = test::read_file(GENLIST_SOURCE_DIR "/examples/idata.kvr");
  ASSERT_FALSE(example.empty());
  TempDir dir;
  test::write_file(dir / "idata.kvr", example);
  Outcome whole = test::run_genlist(dir.path(), {"p.html"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "") << "the example as it is";

  // Line 30 is the second individual's birth place.
  std::string cut = example;
  std::size_t at = 0;
  for (int line = 1; line < 30; ++line) at = cut.find('\n', at) + 1;
  cut.erase(at, cut.find('\n', at) + 1 - at);
  test::write_file(dir / "idata.kvr", cut);
  Outcome o = test::run_genlist(dir.path(), {"p.html"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1),
            "genlist: idata.kvr:30: record 2: line starts \"BN: \" where the first record has "
            "\"BP: \"; a line may be missing or extra above\n");
  EXPECT_NE(o.err.find("genlist: idata.kvr: 13 records differ from the first record's layout"),
            std::string::npos)
      << o.err;
}

TEST(EndToEnd, HelpNeedsNoDataFile) {
  TempDir dir;
  Outcome o = test::run_genlist(dir.path(), {"--help"});
  EXPECT_EQ(o.status, 0);
  // Run from the build tree, it names the manual page built there, which `man genlist` does not
  // find before the program is installed.
  EXPECT_EQ(o.out, usage_text() + "Built manual: man " GENLIST_MAN_DIR "/genlist.1\n");
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(test::list_dir(dir.path()).empty());
}

const std::string kHeader = "<html>\n<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n";
const std::string kUtf8Header =
    "<html>\n<meta charset=\"utf-8\">\n<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n";

struct PageCase {
  const char* name;
  std::vector<test::Person> people;
  std::string entries;  // the page between its header and its footer
  bool utf8 = false;    // the header declares UTF-8
};

TEST(EndToEnd, Pages) {
  const PageCase cases[] = {
      {"no records", {}, ""},
      {"52-character name lines show their last 48 characters",
       {{"I6", std::string(40, 'a') + "bcdefghi", "", std::string(48, 'z'), "M", "", ""}},
       "Individual: I6 <br />\n<img src='male.gif' /> " + std::string(40, 'a') + "bcdefghi  " +
           std::string(48, 'z') + " ( - )<br />\n<br />\n"},
      {"one man",
       {{"I7", "John", "Henry", "Smith", "M", "1 JAN 1900", "2 FEB 1980"}},
       "Individual: I7 <br />\n"
       "<img src='male.gif' /> John Henry Smith (1 JAN 1900 - 2 FEB 1980)<br />\n<br />\n"},
      {"woman, empty middle name and dates, UTF-8 names",
       {{"I8", "Åsa", "", "Öberg", "F", "", ""}},
       "Individual: I8 <br />\n<img src='female.gif' /> Åsa  Öberg ( - )<br />\n<br />\n",
       true},
      {"Latin-1 names are not declared",
       {{"I8", "\xC5sa", "",
         "\xD6"
         "berg",
         "F", "", ""}},
       "Individual: I8 <br />\n<img src='female.gif' /> \xC5sa  \xD6"
       "berg ( - )<br />\n<br />\n"},
      {"UTF-8 cut inside a character at the line's limit",
       {{"I8", std::string(48, 'a') + "Å", "", "Öberg", "F", "", ""}},
       "Individual: I8 <br />\n<img src='female.gif' /> " + std::string(48, 'a') +
           "\xC3  Öberg ( - )<br />\n<br />\n",
       true},
      {"lower case and unknown sex give no picture",
       {{"I1", "A", "B", "C", "f", "", ""},
        {"I2", "D", "E", "F", "m", "", ""},
        {"I3", "G", "H", "I", "U", "", ""},
        {"I4", "J", "K", "L", "", "", ""}},
       "Individual: I1 <br />\nA B C ( - )<br />\n<br />\n"
       "Individual: I2 <br />\nD E F ( - )<br />\n<br />\n"
       "Individual: I3 <br />\nG H I ( - )<br />\n<br />\n"
       "Individual: I4 <br />\nJ K L ( - )<br />\n<br />\n"},
      {"identifier cut at its first blank, or empty",
       {{"I9 (adopted)", "A", "B", "C", "Female", "", ""}, {" I10", "D", "E", "F", "Male", "", ""}},
       "Individual: I9 <br />\n<img src='female.gif' /> A B C ( - )<br />\n<br />\n"
       "Individual:  <br />\n<img src='male.gif' /> D E F ( - )<br />\n<br />\n"},
      {"mark-up and character references pass through",
       {{"I5", "<b>Jo</b>", "&amp;", "O'Neil \"Jr\"", "M", "<i>abt</i> 1850", "&lt;1900"}},
       "Individual: I5 <br />\n<img src='male.gif' /> <b>Jo</b> &amp; O'Neil \"Jr\" (<i>abt</i> "
       "1850 - &lt;1900)<br />\n<br />\n"},
  };
  for (const PageCase& c : cases) {
    const std::string expected = (c.utf8 ? kUtf8Header : kHeader) + c.entries + "</body></html>";
    const std::string data = test::data_file(c.people);
    // Through the program, over an older and longer page, which must be replaced whole ...
    TempDir dir;
    test::write_file(dir / "idata.kvr", data);
    test::write_file(dir / "p.html", "<html>" + std::string(20000, 'o'));
    Outcome o = test::run_genlist(dir.path(), {"p.html"});
    EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
    EXPECT_EQ(test::read_file(dir / "p.html"), expected) << c.name;
    // ... and in memory, the same bytes.
    EXPECT_EQ(run_in_memory(data).page, expected) << c.name;
  }
}

TEST(EndToEnd, GeneratedFamilyFileSameInMemoryAndThroughTheProgram) {
  // Ten thousand realistic individuals: the mapped file the program reads and the bytes in
  // memory must give the same report and the same page.
  TempDir dir;
  const std::string data = test::generated_file(10000, 7);
  ASSERT_GT(data.size(), 3000000u);
  test::write_file(dir / "idata.kvr", data);
  Outcome o = test::run_genlist(dir.path(), {"p.html"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const RunResult r = run_in_memory(data, "p.html");
  EXPECT_NE(r.console.find("Number of individuals read =10000\n"), std::string::npos);
  EXPECT_TRUE(o.out == r.console) << "the console reports differ";
  EXPECT_TRUE(test::read_file(dir / "p.html") == r.page) << "the pages differ";
}

TEST(EndToEnd, WarningsDoNotFailTheRun) {
  TempDir dir;
  std::string data = test::data_file(kFamily);
  data.resize(data.size() - 4);  // no end-of-data line
  test::write_file(dir / "idata.kvr", data);
  Outcome o = test::run_genlist(dir.path(), {"p.html"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "p.html = filename\n" + kConsoleBody);
  EXPECT_EQ(o.err, "genlist: idata.kvr:44: input ends without the end-of-data line\n");
  EXPECT_EQ(test::read_file(dir / "p.html"), kPage);
}

TEST(EndToEnd, InputThroughANamedPipe) {
  TempDir dir;
  test::write_file(dir / "family.kvr", test::data_file(kFamily));
  Outcome o = test::run_shell(
      dir.path(), "mkfifo idata.kvr && { cat family.kvr > idata.kvr & } && \"$GENLIST\" p.html");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "p.html = filename\n" + kConsoleBody);
  EXPECT_EQ(test::read_file(dir / "p.html"), kPage);
}

// Each case sets up the directory, then runs the program with `args`.
struct FailCase {
  const char* name;
  void (*setup)(const TempDir&);
  std::vector<std::string> args;
  std::string out;   // standard output, exactly
  std::string err;   // standard error, exactly
  std::string page;  // a page that must be left exactly as it was ("" for none)
};

void family(const TempDir& d) {
  test::write_file(d / "idata.kvr", test::data_file(kFamily));
}

// A page that cannot be written is refused before the data file is read: the page's name, then
// the reason, and nothing of the report; a device that fails is found only when written.
TEST(EndToEnd, Failures) {
  const std::string written = kConsoleBody;
  const FailCase cases[] = {
      {"missing input",
       [](const TempDir& d) { test::write_file(d / "p.html", kOldPage); },
       {"p.html"},
       "p.html = filename\n",
       "genlist: cannot read idata.kvr: No such file or directory\n" + kNoDataHint,
       "p.html"},
      {"input is a directory",
       [](const TempDir& d) {
         ::mkdir((d / "idata.kvr").c_str(), 0755);
         test::write_file(d / "p.html", kOldPage);
       },
       {"p.html"},
       "p.html = filename\n",
       "genlist: cannot read idata.kvr: Is a directory\n",
       "p.html"},
      {"page in a missing directory",
       family,
       {"nodir/p.html"},
       "nodir/p.html = filename\n",
       "genlist: cannot write nodir/p.html: No such file or directory\n",
       ""},
      {"page name is a directory",
       [](const TempDir& d) {
         family(d);
         ::mkdir((d / "sub").c_str(), 0755);
       },
       {"sub"},
       "sub = filename\n",
       "genlist: cannot write sub: Is a directory\n",
       ""},
      {"empty page name",
       family,
       {""},
       " = filename\n",
       "genlist: cannot write '': No such file or directory\n",
       ""},
      {"full device",
       family,
       {"/dev/full"},
       "/dev/full = filename\n" + written,
       "genlist: cannot write /dev/full: No space left on device\n",
       ""},
      {"page under a plain file",
       [](const TempDir& d) {
         family(d);
         test::write_file(d / "p.html", kOldPage);
       },
       {"p.html/x.html"},
       "p.html/x.html = filename\n",
       "genlist: cannot write p.html/x.html: Not a directory\n",
       "p.html"},
  };
  for (const FailCase& c : cases) {
    TempDir dir;
    c.setup(dir);
    std::vector<std::string> before = test::list_dir(dir.path());
    Outcome o = test::run_genlist(dir.path(), c.args);
    EXPECT_NE(o.status, 0) << c.name;
    EXPECT_EQ(o.out, c.out) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    if (!c.page.empty()) {
      EXPECT_EQ(test::read_file(dir / c.page), kOldPage) << c.name;
    }
    EXPECT_EQ(test::list_dir(dir.path()), before) << c.name << ": files made or removed";
  }
}

TEST(EndToEnd, Quiet) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string page;  // where the page goes
  } cases[] = {
      {"-q", {"-q"}, "temp.html"},
      {"--quiet before the page", {"--quiet", "p.html"}, "p.html"},
      {"-q after the page", {"p.html", "-q"}, "p.html"},
      {"-q after -- is a page name", {"--", "-q"}, "-q"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string data = test::data_file(kFamily);
    data.resize(data.size() - 4);  // no end-of-data line: a warning
    test::write_file(dir / "idata.kvr", data);
    const Outcome o = test::run_genlist(dir.path(), c.args);
    EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
    const bool quiet = c.page != "-q";
    EXPECT_EQ(o.out, quiet ? "" : "-q = filename\n" + kConsoleBody) << c.name;
    EXPECT_EQ(o.err, "genlist: idata.kvr:44: input ends without the end-of-data line\n") << c.name;
    EXPECT_EQ(test::read_file(dir / c.page), kPage) << c.name;
  }

  // Quiet, the page alone goes to standard output; errors still go to standard error.
  TempDir dir;
  family(dir);
  const Outcome piped = test::run_shell(dir.path(), "\"$GENLIST\" -q /dev/stdout | cat");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, kPage);
  TempDir empty;
  const Outcome missing = test::run_genlist(empty.path(), {"-q"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "genlist: cannot read idata.kvr: No such file or directory\n" + kNoDataHint);
}

TEST(EndToEnd, UnreadableInputAndUnwritableDirectory) {
  // Permissions do not bind root, so as root the program runs as an unprivileged user.
  std::string as_user;
  if (::geteuid() == 0) {
    if (!test::have_setpriv()) GTEST_SKIP() << "running as root without setpriv";
    as_user = test::kAsUser;
  }
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  family(dir);
  ::chmod((dir / "idata.kvr").c_str(), 0);
  Outcome o = test::run_shell(dir.path(), as_user + "\"$GENLIST\"");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "temp.html = filename\n");
  EXPECT_EQ(o.err, "genlist: cannot read idata.kvr: Permission denied\n");
  EXPECT_FALSE(test::exists(dir / "temp.html"));

  ::chmod((dir / "idata.kvr").c_str(), 0644);
  ::mkdir((dir / "ro").c_str(), 0555);
  o = test::run_shell(dir.path(), as_user + "\"$GENLIST\" ro/p.html");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "genlist: cannot write ro/p.html: Permission denied\n");
  EXPECT_EQ(test::list_dir(dir / "ro"), std::vector<std::string>{});
}

TEST(EndToEnd, ExistingPageIsReplacedWhole) {
  TempDir dir;
  family(dir);
  test::write_file(dir / "p.html",
                   "<html>" + std::string(100000, 'o'));  // longer than the new page
  ::chmod((dir / "p.html").c_str(), 0640);
  Outcome o = test::run_genlist(dir.path(), {"p.html"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(test::read_file(dir / "p.html"), kPage);
  EXPECT_EQ(test::mode_of(dir / "p.html"), "0640") << "the page keeps its permission bits";
}

TEST(EndToEnd, OnlyAPageIsReplaced) {
  const std::string refused = ": it is not an HTML page (remove it first, or name another page)\n";
  struct Case {
    const char* name;
    std::string old;  // what the named file holds
    bool replaced;
  } cases[] = {
      {"a GEDCOM file", "0 HEAD\r\n1 CHAR UTF-8\r\n0 @I1@ INDI\r\n0 TRLR\r\n", false},
      {"a data file under another name", test::data_file(kFamily), false},
      {"a text file", "notes on the family\n", false},
      {"blanks alone", " \t\r\n", false},
      {"a byte-order mark alone", "\xEF\xBB\xBF", false},
      {"too little of the tag", "<htm", false},
      {"another tag first", "<head><title>x</title></head><html>", false},
      {"text before the tag", "x<html>", false},
      {"a blank inside the tag", "< html>", false},
      {"an empty file", "", true},
      {"upper case", "<HTML>", true},
      {"byte-order mark, blanks and a doctype",
       "\xEF\xBB\xBF \t\r\n<!DOCTYPE html>\n<html><body>hand made</body></html>\n", true},
      {"a doctype in mixed case", "<!DocType HTML>", true},
      {"an old page of this program", kPage, true},
      {"an old page declaring UTF-8", "<html>\n<meta charset=\"utf-8\">\n<body>", true},
  };
  for (const Case& c : cases) {
    for (const bool through_link : {false, true}) {
      TempDir dir;
      family(dir);
      test::write_file(dir / "family.ged", c.old);
      ::chmod((dir / "family.ged").c_str(), 0640);
      std::string name = "family.ged";
      if (through_link) {
        name = "link.html";
        ASSERT_EQ(::symlink("family.ged", (dir / name).c_str()), 0);
      }
      const std::vector<std::string> before = test::list_dir(dir.path());
      const Outcome o = test::run_genlist(dir.path(), {name});
      const std::string what = std::string(c.name) + (through_link ? " through a link" : "");
      // A file that is not a page is refused before the data file is read: the page's name is
      // the only line of the report, as it is the first.
      EXPECT_EQ(o.out, name + " = filename\n" + (c.replaced ? kConsoleBody : "")) << what;
      if (c.replaced) {
        EXPECT_EQ(o.status, 0) << what << ": " << o.err;
        EXPECT_EQ(o.err, "") << what;
        EXPECT_EQ(test::read_file(dir / "family.ged"), kPage) << what;
      } else {
        EXPECT_EQ(o.status, 1) << what;
        EXPECT_EQ(o.err, "genlist: will not replace " + name + refused) << what;
        EXPECT_TRUE(test::read_file(dir / "family.ged") == c.old) << what << ": the file changed";
      }
      EXPECT_EQ(test::mode_of(dir / "family.ged"), "0640") << what;
      EXPECT_EQ(test::list_dir(dir.path()), before) << what << ": files made or removed";
    }
  }

  // A device is written as before, whatever it would read back.
  TempDir dir;
  family(dir);
  const Outcome o = test::run_genlist(dir.path(), {"/dev/null"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
}

TEST(EndToEnd, NewPageFollowsTheUmask) {
  TempDir dir;
  family(dir);
  Outcome o = test::run_shell(dir.path(), "umask 027; \"$GENLIST\" p.html");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(test::mode_of(dir / "p.html"), "0640");
  o = test::run_shell(dir.path(), "umask 002; \"$GENLIST\" q.html");
  EXPECT_EQ(test::mode_of(dir / "q.html"), "0664");
}

TEST(EndToEnd, SymbolicLinksAreFollowed) {
  TempDir dir;
  family(dir);
  ::mkdir((dir / "site").c_str(), 0755);
  test::write_file(dir / "site/real.html", kOldPage);
  ASSERT_EQ(::symlink("site/real.html", (dir / "link.html").c_str()), 0);
  ASSERT_EQ(::symlink("site/new.html", (dir / "dangling.html").c_str()), 0);

  for (const char* name : {"link.html", "dangling.html"}) {
    Outcome o = test::run_genlist(dir.path(), {name});
    EXPECT_EQ(o.status, 0) << name << ": " << o.err;
  }
  EXPECT_EQ(test::read_file(dir / "site/real.html"), kPage);
  EXPECT_EQ(test::read_file(dir / "site/new.html"), kPage);
  char target[64] = {};
  ASSERT_GT(::readlink((dir / "link.html").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "site/real.html");
  EXPECT_EQ(test::list_dir(dir / "site"), (std::vector<std::string>{"new.html", "real.html"}));
}

TEST(EndToEnd, PageToStandardOutput) {
  TempDir dir;
  family(dir);
  // Through a pipe and into a file, standard output shows the report, then the page.
  Outcome piped = test::run_shell(dir.path(), "\"$GENLIST\" /dev/stdout | cat");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "/dev/stdout = filename\n" + kConsoleBody + kPage);
  Outcome to_file = test::run_genlist(dir.path(), {"/dev/stdout"});
  EXPECT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "/dev/stdout = filename\n" + kConsoleBody + kPage);
}

// A page written straight to a pipe is made from the record table, a page in a file in one pass
// over the data: the same bytes, also for records whose cut lines are read anew from the data.
TEST(EndToEnd, PageThroughAPipeIsThePageOfAFile) {
  TempDir dir;
  std::vector<test::Person> people(30, test::kFamily[0]);
  people[12].first = std::string(70, 'x');
  people[20].id = "I21 " + std::string(60, 'y');
  test::write_file(dir / "idata.kvr", test::data_file(people));
  const Outcome file = test::run_genlist(dir.path(), {"-q", "p.html"});
  const Outcome piped = test::run_shell(dir.path(), "\"$GENLIST\" -q /dev/stdout | cat");
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, file.err);
  EXPECT_FALSE(file.err.empty());
  EXPECT_TRUE(piped.out == test::read_file(dir / "p.html"));
}

TEST(EndToEnd, ConsoleThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  family(dir);
  Outcome o = test::run_shell(dir.path(), "\"$GENLIST\" p.html >/dev/full");
  EXPECT_NE(o.status, 0);
  EXPECT_EQ(o.err, "genlist: cannot write standard output: No space left on device\n");
  EXPECT_EQ(test::read_file(dir / "p.html"), kPage);
}

}  // namespace
}  // namespace genlist
