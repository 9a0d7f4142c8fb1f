// The real genlist-import program: options, exit statuses, the output file's safety, and a
// round trip through the real genlist.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hostile_ged.h"
#include "import_program.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

// The line order matters: the stray link "1 FAMS @F9@" is the 20th line, the number kWarning
// quotes, so adding a line above it means changing that text too. Anders names his parents through
// FAMC alone, since F1 has no CHIL line for him, which makes the parent links depend on the
// child's side of the family.
constexpr std::string_view kGed =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Søren Peder /Kjær/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1841\n"
    "2 PLAC Ribe, Danmark\n1 DEAT\n2 DATE 17 NOV 1910\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Marie Élise /Dubois/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Anders /Kjær/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F9@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n";

// What kGed must become, byte for byte. Identifiers lose their @ signs, "Søren Peder /Kjær/" is
// split into FN, MN and SN, and a field without a value is still written as its label and a space.
// Anders gets FA: I1 and MO: I2 from his link to F1, and his SP stays empty because F9 does not
// exist.
constexpr std::string_view kKvr =
    "REC\nID: I1\nFN: Søren\nMN: Peder\nSN: Kjær\nSX: M\nBD: 3 MAR 1841\nBP: Ribe, Danmark\nBN: \n"
    "DD: 17 NOV 1910\nDP: \nDN: \nUP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: I2\nEND\n"
    "REC\nID: I2\nFN: Marie\nMN: Élise\nSN: Dubois\nSX: F\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \n"
    "UP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: I1\nEND\n"
    "REC\nID: I3\nFN: Anders\nMN: \nSN: Kjær\nSX: M\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \nUP: \n"
    "UN: \nED: \nOC: \nRE: \nGN: \nFA: I1\nMO: I2\nSP: \nEND\nEOF\n"
    // The section: the family, whose partners the records link too.
    "FAM\nHU: I1\nWI: I2\nEND\n";

// Printed once for each conversion of kGed, before the summary line, so the tests put it in front
// of the summary they expect.
constexpr std::string_view kWarning =
    "genlist-import: family.ged:20: FAMS @F9@ is not the identifier of any family record; the "
    "link is dropped\n";

// The picture of that name as the sources hold it.
std::string example_picture(std::string_view name) {
  return test::read_file(GENLIST_SOURCE_DIR "/examples/" + std::string(name));
}

// This is the tail of the summary line and holds its newline. A run that adds no picture ends the
// summary with a bare newline instead, and one that adds a single picture names just that one.
constexpr std::string_view kAdded = "; male.gif and female.gif added beside it\n";

TEST(ImportProgram, WritesIdataKvrAndSumsUp) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  const Outcome r = import(dir, "family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // Warnings come first and the summary last, all on standard error, so standard output stays free
  // for the data.
  EXPECT_EQ(r.err, std::string(kWarning) +
                       "genlist-import: family.ged: 3 individuals written to idata.kvr; 0 values "
                       "cut, 1 link dropped, 1 warning" +
                       std::string(kAdded));
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), kKvr);
  // An exact listing also shows that no temporary file is left behind once the output is in place.
  EXPECT_EQ(test::list_dir(dir.path()),
            (std::vector<std::string>{"family.ged", "female.gif", "idata.kvr", "male.gif"}));
}

TEST(ImportProgram, OutputOptions) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  // A name beginning with a dash can be reached as an input only after "--", which the last form
  // in the loop below tries.
  test::write_file(dir / "-odd.ged", kGed);

  Outcome r = import(dir, "-o - family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kKvr);
  // The summary names standard output in place of a file and has no picture suffix, as there is no
  // directory of the output to put them in.
  EXPECT_EQ(r.err, std::string(kWarning) +
                       "genlist-import: family.ged: 3 individuals written to standard output; 0 "
                       "values cut, 1 link dropped, 1 warning\n");
  EXPECT_FALSE(test::exists(dir / "idata.kvr"));

  // Each form writes other.kvr anew, and nothing else.
  for (const std::string args :
       {"-o other.kvr family.ged", "--output other.kvr family.ged", "--output=other.kvr family.ged",
        "-oother.kvr family.ged", "family.ged -o other.kvr", "-o other.kvr -- -odd.ged"}) {
    // Without -f an existing output is refused with status 1, so the file of the previous round
    // has to go first. The pictures stay from the first round on, which is why the summary's text,
    // different in later rounds, is not compared here.
    std::filesystem::remove(dir / "other.kvr");
    r = import(dir, args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(test::read_file(dir / "other.kvr"), kKvr) << args;
    // Both the input that was not used and the pictures are listed, so an output written under a
    // wrong name, such as "ther.kvr" from a misread "-oother.kvr", would show up.
    EXPECT_EQ(
        test::list_dir(dir.path()),
        (std::vector<std::string>{"-odd.ged", "family.ged", "female.gif", "male.gif", "other.kvr"}))
        << args;
  }
  EXPECT_FALSE(test::exists(dir / "idata.kvr"));
}

TEST(ImportProgram, ReplacesAnExistingFileOnlyWhenForced) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  test::write_file(dir / "idata.kvr", "old contents\n");

  // The refusal is a failure (1) and not a usage error (2): the command line is well formed and it
  // is the state of the directory that stops it.
  Outcome r = import(dir, "family.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "genlist-import: idata.kvr exists; use -f to replace it\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), "old contents\n");

  // A file that is not GEDCOM leaves the old output as it was, even with -f, and no
  // temporary file behind.
  test::write_file(dir / "notes.txt", "Dear family,\n");
  // With -f the check for an existing file no longer protects idata.kvr, so the old contents
  // survive only if the input is judged before the output is replaced.
  r = import(dir, "-f notes.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "genlist-import: notes.txt: not a GEDCOM file (it does not begin with 0 HEAD)\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), "old contents\n");
  // The listing is what would reveal a leftover temporary file; reading idata.kvr alone would not.
  EXPECT_EQ(test::list_dir(dir.path()),
            (std::vector<std::string>{"family.ged", "idata.kvr", "notes.txt"}));
  EXPECT_FALSE(test::exists(dir / "male.gif")) << "no pictures for a run that wrote nothing";

  // The long form of -f, run on a good file, finally replaces the contents that the two failed
  // runs left alone.
  r = import(dir, "--force family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), kKvr);
}

TEST(ImportProgram, Failures) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  Outcome r = import(dir, "missing.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "genlist-import: cannot read missing.ged: No such file or directory\n");
  // The input is readable here, so the failure comes from the output side, and the message gives
  // the output's path as it was typed.
  r = import(dir, "-o no/such/dir/idata.kvr family.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "genlist-import: cannot write no/such/dir/idata.kvr: No such file or directory\n");
  // Neither failed run may create anything, the pictures included.
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"family.ged"});
}

// The README's two commands in an empty directory give a page whose pictures are there.
TEST(ImportProgram, PutsThePicturesBesideTheDataFile) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  const Outcome r = import(dir, "family.ged");
  // A fatal check, because genlist reads the idata.kvr this run makes and the later failures would
  // say nothing useful without it.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.ends_with(kAdded)) << r.err;
  ASSERT_EQ(test::run_genlist(dir.path(), {"family.html"}).status, 0);
  const std::string page = test::read_file(dir / "family.html");
  for (const std::string_view name : {"male.gif", "female.gif"}) {
    // The page refers to the pictures by bare name, so they have to lie in the same directory as
    // the page to be shown.
    EXPECT_NE(page.find("<img src='" + std::string(name) + "' />"), std::string::npos) << name;
    EXPECT_EQ(test::read_file(dir / std::string(name)), example_picture(name)) << name;
  }
  // The first two characters are skipped, so for a mode such as 0644 the comparison sees "44", the
  // rights of group and others, and leaves the owner's digit out.
  EXPECT_EQ(test::mode_of(dir / "male.gif").substr(2), "44") << "readable by a web server";
}

TEST(ImportProgram, PicturesAreNeverReplacedAndLeftOutOnRequest) {
  struct Case {
    // One run in a directory of its own, with what it should add. The added text is matched
    // against the end of standard error, so it has to include the newline.
    std::string_view name, args;
    bool own_male;        // a male.gif of the user's own is there before
    std::string_view in;  // where the pictures are looked for, "" for none
    std::string_view added;
  };
  static const Case kCases[] = {
      {"an existing picture is kept", "family.ged", true, ".", "; female.gif added beside it\n"},
      {"--no-pictures", "--no-pictures family.ged", false, "", "\n"},
      {"standard output", "-o - family.ged", false, "", "\n"},
      {"a device", "-o /dev/null family.ged", false, "", "\n"},
      {"beside an output elsewhere", "-o site/data.kvr family.ged", false, "site", kAdded},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    test::write_file(dir / "family.ged", kGed);
    // Made for each case, though only the last one writes there; in the others it must stay
    // without pictures.
    std::filesystem::create_directory(dir / "site");
    if (c.own_male) test::write_file(dir / "male.gif", "my own picture");
    const Outcome r = import(dir, std::string(c.args));
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    // kGed gives exactly one warning, so the summary reads "1 warning" followed directly by the
    // picture suffix. A suffix of just a newline therefore means that no picture was reported.
    EXPECT_TRUE(r.err.ends_with(" 1 warning" + std::string(c.added))) << c.name << ": " << r.err;
    // A file that does not exist reads as an empty string here, which is what the cases without a
    // male.gif beside the input expect.
    EXPECT_EQ(test::read_file(dir / "male.gif"), c.own_male    ? "my own picture"
                                                 : c.in == "." ? example_picture("male.gif")
                                                               : "")
        << c.name;
    // Both possible places are searched in each case, so a picture put beside the input when the
    // output is elsewhere is caught as well as a missing one.
    for (const std::string_view where : {".", "site"}) {
      for (const std::string_view name : {"male.gif", "female.gif"}) {
        // The user's own male.gif has been compared above and matches neither the example picture
        // nor an empty string.
        if (c.own_male && name == "male.gif" && where == ".") continue;
        const std::string path = dir / (std::string(where) + "/" + std::string(name));
        EXPECT_EQ(test::read_file(path), where == c.in ? example_picture(name) : "")
            << c.name << ": " << path;
        // An empty file would also read as "", so its absence needs a check of its own.
        if (where != c.in) {
          EXPECT_FALSE(test::exists(path)) << c.name << ": " << path;
        }
      }
    }
  }
  // A link of that name, even one to nothing, is the user's too.
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  // The target is never created, so the link dangles. A test for existence that follows links
  // would take the name for free, while one that looks at the link itself sees that it is taken.
  std::filesystem::create_symlink("pictures/f.gif", dir / "female.gif");
  const Outcome r = import(dir, "family.ged");
  EXPECT_TRUE(r.err.ends_with("; male.gif added beside it\n")) << r.err;
  // The link must still be a link, not replaced by a picture, and nothing may appear where it
  // points.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "female.gif"));
  EXPECT_FALSE(test::exists(dir / "pictures"));
}

// The pictures are found from where the program is, so a copy of it in any prefix finds those
// in that prefix's share/genlist, and one without them says so and still writes the data.
TEST(ImportProgram, PicturesFoundRelativeToTheProgram) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  std::filesystem::create_directories(dir / "prefix/bin");
  // A real copy and not a link, so that the program's own location is inside the prefix and leads
  // to no other installation.
  std::filesystem::copy_file(GENLIST_IMPORT_BINARY, dir / "prefix/bin/genlist-import");
  const std::string run = "prefix/bin/genlist-import family.ged";
  Outcome r = test::run_shell(dir.path(), run);
  EXPECT_EQ(r.status, 0);
  // The program goes up from its own directory without tidying the path, so the message holds
  // "bin/../share" literally.
  const std::string missing = dir / "prefix/bin/../share/genlist/";
  // A missing picture costs one message each and no more: the status is 0, the data is written,
  // and the summary counts the one GEDCOM warning without adding the two picture messages to it.
  EXPECT_EQ(r.err, std::string(kWarning) + "genlist-import: cannot read " + missing +
                       "male.gif: No such file or directory; male.gif is not added\n"
                       "genlist-import: cannot read " +
                       missing +
                       "female.gif: No such file or directory; female.gif is not added\n"
                       "genlist-import: family.ged: 3 individuals written to idata.kvr; 0 values "
                       "cut, 1 link dropped, 1 warning\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), kKvr);
  EXPECT_FALSE(test::exists(dir / "male.gif"));

  std::filesystem::create_directories(dir / "prefix/share/genlist");
  for (const std::string_view name : {"male.gif", "female.gif"}) {
    // The contents differ from the example pictures on purpose, so that the comparison below tells
    // which directory the pictures were taken from.
    test::write_file(dir / ("prefix/share/genlist/" + std::string(name)),
                     "installed " + std::string(name));
  }
  // The first run left an idata.kvr, so this one needs -f; it also shows that an option is
  // accepted after the input file.
  r = test::run_shell(dir.path(), run + " -f");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.err.ends_with(kAdded)) << r.err;
  EXPECT_EQ(test::read_file(dir / "male.gif"), "installed male.gif");
  EXPECT_EQ(test::read_file(dir / "female.gif"), "installed female.gif");
}

// Whatever name or link the output is given, the input is never written over, even with -f.
TEST(ImportProgram, NeverWritesOverItsInput) {
  struct Case {
    // The input is the name as given on the command line, which the message repeats even where
    // that name is a link.
    std::string_view args, input;
  };
  // The first row has no -f, yet the answer is about the input and not the "use -f" hint, which
  // would invite the user to destroy the file. The symbolic and the hard link are other names for
  // the same file, so comparing the names is not enough. The last two rows reach the input through
  // standard output; they append with >> because a plain > would let the shell empty the file
  // before the program starts.
  static constexpr Case kCases[] = {
      {"-o family.ged family.ged", "family.ged"},
      {"-f -o family.ged family.ged", "family.ged"},
      {"-f -o ./family.ged family.ged", "family.ged"},
      {"-f -o link.ged family.ged", "family.ged"},
      {"-f -o family.ged link.ged", "link.ged"},
      {"-f -o hard.ged family.ged", "family.ged"},
      {"-f -o - family.ged >>family.ged", "family.ged"},
      {"-f -o /dev/stdout family.ged >>hard.ged", "family.ged"},
  };
  for (const auto& [args, input] : kCases) {
    TempDir dir;
    test::write_file(dir / "family.ged", kGed);
    std::filesystem::create_symlink("family.ged", dir / "link.ged");
    // A hard link shares the file itself, so writing through hard.ged would change family.ged as
    // well.
    std::filesystem::create_hard_link(dir / "family.ged", dir / "hard.ged");
    const Outcome r = import(dir, std::string(args));
    EXPECT_EQ(r.status, 1) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(r.err, "genlist-import: will not write the output over its input " +
                         std::string(input) + "\n")
        << args;
    EXPECT_EQ(test::read_file(dir / "family.ged"), kGed) << args;
    // No extra name may appear, so the refusal must come without leaving a temporary file.
    EXPECT_EQ(test::list_dir(dir.path()),
              (std::vector<std::string>{"family.ged", "hard.ged", "link.ged"}))
        << args;
  }
}

// A reader of standard output that goes away is a failed write, not a silent death by signal.
TEST(ImportProgram, BrokenPipeIsReported) {
  TempDir dir;
  std::string ged = "0 HEAD\n";
  // Each record becomes more than 100 bytes of output, so 50000 of them make over 5 MB. That is
  // far more than a pipe holds, so the program is still writing when head leaves.
  for (int i = 1; i <= 50000; ++i) ged += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME A /B/\n";
  test::write_file(dir / "big.ged", ged + "0 TRLR\n");
  // The status of a pipeline is that of its last command, here head, so the program's own status
  // is echoed to standard error inside the braces. It arrives there as the "1" after the message;
  // a death by SIGPIPE would show as 141 without any message.
  const Outcome r = test::run_shell(
      dir.path(), "{ '" GENLIST_IMPORT_BINARY "' -o - big.ged; echo $? >&2; } | head -c 10");
  EXPECT_EQ(r.out, "REC\nID: I1");
  EXPECT_EQ(r.err, "genlist-import: cannot write standard output: Broken pipe\n1\n");
}

// What a hostile file can make the program say: UTF-32 is refused by name, and nothing from
// the file that a terminal acts on reaches standard error.
TEST(ImportProgram, HostileFilesGetSafeMessages) {
  TempDir dir;
  // The byte order mark of little-endian UTF-32 is FF FE 00 00. Its first half is also the mark of
  // little-endian UTF-16, so the two zeros decide which it is. They are appended apart because a
  // zero byte inside the literal would end the string.
  std::string utf32 = "\xFF\xFE";
  utf32.append(2, '\0');
  for (const char c : std::string_view("0 HEAD\n0 TRLR\n")) {
    // Each ASCII character takes four bytes, the lowest first: "0" becomes 30 00 00 00.
    utf32 += c;
    utf32.append(3, '\0');
  }
  test::write_file(dir / "wide.ged", utf32);
  Outcome r = import(dir, "-o - wide.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "genlist-import: wide.ged: UTF-32 is not supported; save the file as UTF-8\n");

  // The identifier holds an escape sequence that sets a terminal's title, ended by BEL, and then
  // C2 9B, the UTF-8 form of the control character U+009B, with "2J" to clear the screen. The
  // literal is broken before "2J" because a hex escape takes in as many hex digits as follow, and
  // "\x9B2" would be one number.
  test::write_file(dir / "title.ged",
                   "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 FAMC @\x1B]0;owned\x07\xC2\x9B"
                   "2J@\n0 TRLR\n");
  r = import(dir, "-o - title.ged");
  // The odd identifier matches no family, so it is an ordinary dropped link and the conversion
  // succeeds.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.find_first_of("\x1B\x07"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("title.ged:4: FAMC @\\x1b]0;owned\\x07\\u009b2J@ is not the identifier"),
            std::string::npos)
      << r.err;
}

// Peak memory of genlist-import converting `file` in `dir`, in bytes, from the kernel's count.
long peak_bytes(const TempDir& dir, const std::string& file) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Both outputs are thrown away, so the exit status is the only sign of failure. The -f lets the
  // second measurement replace the idata.kvr of the first.
  const pid_t pid = test::spawn(dir.path(), {GENLIST_IMPORT_BINARY, "-f", file}, null, null);
  ::close(null);
  int status = 0;
  struct rusage usage {};
  // wait4 gives the usage of this one child. The total over all children that getrusage keeps is a
  // maximum, so a large run measured first would hide a small one after it.
  EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
  // Linux counts ru_maxrss in units of 1024 bytes.
  return usage.ru_maxrss * 1024;
}

TEST(ImportProgram, MemoryGrowsWithTheFileNotItsLines) {
  // One note of a million CONC lines (12 MB): it took 77 MB, one entry a line; what is left
  // over a small file's run is the file itself, mapped.
  TempDir dir;
  const std::string big = hostile_ged::long_conc(1000000);
  test::write_file(dir / "big.ged", big);
  test::write_file(dir / "small.ged", hostile_ged::long_conc(10));
  // The run on the small file measures what the program needs anyway, its code and libraries;
  // taking it away leaves what the large input adds.
  const long small = peak_bytes(dir, "small.ged");
  const long large = peak_bytes(dir, "big.ged");
  // The limit is one and a half times the input: for 12 MB of notes, 18 MB. That leaves room for
  // the mapped file and half as much again, while storing an entry for each line would go far past
  // it. The limit is cast to a signed type to match the difference, which could be negative.
  EXPECT_LT(large - small, static_cast<long>(big.size() * 3 / 2))
      << small << " bytes for a small file, " << large << " for " << big.size();
}

TEST(ImportProgram, HelpVersionAndUsageErrors) {
  TempDir dir;
  // The last form has an input too, which help must ignore; that input does not exist, and the
  // status is still 0.
  for (const char* help : {"-h", "--help", "--help family.ged"}) {
    const Outcome r = import(dir, help);
    EXPECT_EQ(r.status, 0) << help;
    // The 51 characters end in the middle of the bracket after --private, so the usage line can
    // change behind that point without touching this check.
    EXPECT_EQ(r.out.substr(0, 51), "usage: genlist-import [-f] [-o OUTPUT] [--private [") << help;
    EXPECT_NE(r.out.find("--today DATE"), std::string::npos) << help;
    // Laid out as genlist's: the options after a blank line, then the exit statuses and the
    // manual.
    EXPECT_NE(r.out.find("(idata.kvr by default).\n\n  -o, --output OUTPUT"), std::string::npos);
    EXPECT_TRUE(
        r.out.ends_with("\n\nExit status: 0 when the data file was written, 1 on a "
                        "failure, 2 on a usage error.\nManual: man genlist-import; the "
                        "data file's format: man 5 idata.kvr\n"
                        "Built manual: man " GENLIST_MAN_DIR "/genlist-import.1\n"))
        << help;
    EXPECT_EQ(r.err, "") << help;
  }
  Outcome r = import(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "genlist-import " GENLIST_VERSION "\n");
  // The comparison above follows the build's version by itself, while this one states it outright,
  // so a new version has to be entered here as well.
  EXPECT_EQ(r.out, "genlist-import 0.2.0\n");

  struct Case {
    std::string_view args, err;
  };
  // No a.ged exists in the directory, and a file that cannot be read gives status 1; getting 2
  // shows that the whole command line is checked first. 2026 is not a leap year, so 2026-02-29 has
  // the right form but is no date. "110y" begins with a good number, so the value must be used up
  // to its end.
  static const Case kCases[] = {
      {"", "genlist-import: no GEDCOM file given (try 'genlist-import --help')\n"},
      {"-x a.ged", "genlist-import: unknown option -x (try 'genlist-import --help')\n"},
      // An unknown option before --help is still an error.
      {"-x --help", "genlist-import: unknown option -x (try 'genlist-import --help')\n"},
      {"--frobnicate a.ged",
       "genlist-import: unknown option --frobnicate (try 'genlist-import --help')\n"},
      {"a.ged -o", "genlist-import: option -o needs a file name (try 'genlist-import --help')\n"},
      {"a.ged b.ged",
       "genlist-import: more than one input file: b.ged (try 'genlist-import --help')\n"},
      {"-f", "genlist-import: no GEDCOM file given (try 'genlist-import --help')\n"},
      {"--private --today 2026-02-29 a.ged",
       "genlist-import: --today needs a date written YYYY-MM-DD, not '2026-02-29' (try "
       "'genlist-import --help')\n"},
      {"--private --today=18.12.2026 a.ged",
       "genlist-import: --today needs a date written YYYY-MM-DD, not '18.12.2026' (try "
       "'genlist-import --help')\n"},
      {"--private a.ged --today",
       "genlist-import: option --today needs a value (try 'genlist-import --help')\n"},
      {"--private --living-years 0 a.ged",
       "genlist-import: --living-years needs a whole number from 1 to 1000, not '0' (try "
       "'genlist-import --help')\n"},
      {"--private --living-years=110y a.ged",
       "genlist-import: --living-years needs a whole number from 1 to 1000, not '110y' (try "
       "'genlist-import --help')\n"},
      {"--today 2026-12-18 a.ged",
       "genlist-import: --living-years and --today only apply with --private (try "
       "'genlist-import --help')\n"},
  };
  for (const Case& c : kCases) {
    r = import(dir, std::string(c.args));
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  // Checked once after the loop, because all the help, version and error runs shared this
  // directory.
  EXPECT_TRUE(test::list_dir(dir.path()).empty()) << "nothing is written";
}

// The built manual pages, as installed: the version put in, and every other @...@ text (GEDCOM
// identifiers such as @I12@) as written.
TEST(ManualPages, OnlyTheVersionIsFilledIn) {
  for (const std::string_view page : {"genlist-import.1", "genlist.1", "idata.kvr.5"}) {
    std::string source = test::read_file(GENLIST_SOURCE_DIR "/docs/" + std::string(page) + ".in");
    // A file that cannot be read comes back empty, and two empty strings would compare equal
    // below, so a missing source has to stop the test here.
    ASSERT_FALSE(source.empty()) << page;
    const std::string_view version = "@PROJECT_VERSION@";
    ASSERT_NE(source.find(version), std::string::npos) << page;
    // Replaces one occurrence at a time and searches again from the start until none is left. It
    // ends because the version put in does not itself contain the placeholder.
    for (std::size_t at; (at = source.find(version)) != std::string::npos;) {
      source.replace(at, version.size(), GENLIST_VERSION);
    }
    EXPECT_EQ(test::read_file(GENLIST_MAN_DIR "/" + std::string(page)), source) << page;
  }
  // A single line spelled out, to show an identifier between @ signs that came through the filling
  // in untouched.
  EXPECT_NE(
      test::read_file(GENLIST_MAN_DIR "/genlist-import.1").find(".RB ( @I12@ \" gives \" I12 )."),
      std::string::npos);
}

TEST(RoundTrip, GenlistReadsTheOutputWithoutAWarning) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  ASSERT_EQ(import(dir, "family.ged").status, 0);
  // genlist is given only the page's name; it takes its data from the idata.kvr that the import
  // has just put in the same directory.
  const Outcome g = test::run_genlist(dir.path(), {"family.html"});
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.err, "");
  // The report lists the records in the order of the GEDCOM file, and an empty middle name still
  // gets its line.
  EXPECT_EQ(g.out,
            "family.html = filename\nInput file opened....\n\n"
            "ID: I1\n |FN: Søren\n |MN: Peder\n |SN: Kjær\n\n"
            "ID: I2\n |FN: Marie\n |MN: Élise\n |SN: Dubois\n\n"
            "ID: I3\n |FN: Anders\n |MN: \n |SN: Kjær\n\n\n"
            "Input file read....\nNumber of individuals read =3\nInput file closed...\n");
  const std::string page = test::read_file(dir / "family.html");
  // The values are looked for one by one and not as a whole page, so a change of layout does not
  // break this test, but a name or date lost or damaged on the way does, accented letters
  // included.
  for (std::string_view shown : {"Søren", "Peder", "Kjær", "3 MAR 1841", "17 NOV 1910", "Marie",
                                 "Élise", "Dubois", "Anders"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  }
}

// A family whose youngest two are alive: the daughter by her birth year, her son by hers.
constexpr std::string_view kLivingGed =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Karl Otto /Berg/\n1 SEX M\n1 BIRT\n2 DATE 4 APR 1890\n"
    "2 PLAC Uppsala\n1 DEAT\n2 DATE 9 SEP 1960\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Lena Sofia /Berg/\n1 SEX F\n1 BIRT\n2 DATE 12 MAY 1950\n"
    "2 PLAC Gävle\n2 NOTE born in the snow\n1 OCCU Pilot\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Nils /Holm/\n1 SEX M\n1 FAMS @F2@\n1 NOTE @N1@\n"
    "0 @N1@ NOTE Nils keeps bees\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n0 @F2@ FAM\n1 HUSB @I3@\n1 WIFE @I2@\n0 TRLR\n";

// Karl has a recorded death in 1960 and is shown. Lena was born in 1950 and has no death, and
// Nils, her husband in F2, has no dates at all; both count as presumed living.
TEST(RoundTrip, PrivatePagesShowNothingOfTheLiving) {
  TempDir dir;
  test::write_file(dir / "family.ged", kLivingGed);
  const Outcome r = import(dir, "--private --today 2026-12-18 family.ged");
  EXPECT_EQ(r.status, 0);
  // The mask adds two figures to the summary, the presumed living and those marked private, which
  // together make the number masked: 2 + 0 = 2.
  EXPECT_EQ(r.err,
            "genlist-import: family.ged: 3 individuals written to idata.kvr, 2 of them masked (2 "
            "presumed living, 0 marked private); 0 values cut, 0 links dropped, 0 warnings" +
                std::string(kAdded));
  const Outcome g = test::run_genlist(dir.path(), {"family.html"});
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.err, "");
  EXPECT_EQ(g.out,
            "family.html = filename\nInput file opened....\n\n"
            "ID: I1\n |FN: Karl\n |MN: Otto\n |SN: Berg\n\n"
            "ID: I2\n |FN: Living\n |MN: \n |SN: Berg\n\n"
            "ID: I3\n |FN: Living\n |MN: \n |SN: Holm\n\n\n"
            "Input file read....\nNumber of individuals read =3\nInput file closed...\n");
  const std::string page = test::read_file(dir / "family.html");
  EXPECT_NE(page.find("Karl Otto Berg (4 APR 1890 - 9 SEP 1960)"), std::string::npos) << page;
  // A masked person keeps the surname and the picture for their sex. The first name becomes
  // "Living" and the middle name is empty, which leaves two spaces before the surname, and no
  // dates stand in the brackets.
  EXPECT_NE(page.find("<img src='female.gif' /> Living  Berg ( - )"), std::string::npos) << page;
  EXPECT_NE(page.find("<img src='male.gif' /> Living  Holm ( - )"), std::string::npos) << page;
  const std::string data = test::read_file(dir / "idata.kvr");
  // Taken from each kind of value the two have: names, birth date, place, notes and occupation.
  // They are searched for in the page, in genlist's report and in the data file itself, since
  // people may publish that too.
  for (std::string_view theirs :
       {"Lena", "Sofia", "1950", "MAY", "Gävle", "snow", "Pilot", "Nils", "bees"}) {
    EXPECT_EQ(page.find(theirs), std::string::npos) << theirs;
    EXPECT_EQ(g.out.find(theirs), std::string::npos) << theirs;
    EXPECT_EQ(data.find(theirs), std::string::npos) << theirs;
  }
  // The rule counts from today when no date is given.
  ASSERT_EQ(import(dir, "--private -o today.kvr family.ged").status, 0);
  // Equal to the data made for the fixed date, as long as Lena's birth in 1950 still falls within
  // the years a person is presumed to live.
  EXPECT_EQ(test::read_file(dir / "today.kvr"), data);
  // Without --private the same file shows them.
  ASSERT_EQ(import(dir, "-f -o open.kvr family.ged").status, 0);
  // Without this the checks above could pass simply because the names were never converted at all.
  EXPECT_NE(test::read_file(dir / "open.kvr").find("FN: Lena\nMN: Sofia\n"), std::string::npos);
}

TEST(RoundTrip, PrivateCountsTodayByTheDayAndPublishesNoTellingIdentifier) {
  // A death recorded for tomorrow has not happened; once that day is today it has. The
  // identifier says who she is, so while she is masked the page must not show it.
  TempDir dir;
  // Nils has a DEAT line without a date, which is enough for him to count as dead on both days.
  test::write_file(dir / "family.ged",
                   "0 HEAD\n1 CHAR UTF-8\n"
                   "0 @Lena_Berg_b_1990_Gavle@ INDI\n1 NAME Lena /Berg/\n1 SEX Female\n"
                   "1 BIRT\n2 DATE 12 MAY 1990\n1 DEAT\n2 DATE 19 DEC 2026\n1 FAMS @F1@\n"
                   "0 @I2@ INDI\n1 NAME Nils /Holm/\n1 SEX M\n1 DEAT\n1 FAMS @F1@\n"
                   "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @Lena_Berg_b_1990_Gavle@\n0 TRLR\n");
  struct Case {
    std::string_view today;
    bool masked;
  };
  for (const Case& c : {Case{"2026-12-18", true}, Case{"2026-12-19", false}}) {
    // The second round replaces the idata.kvr of the first, hence -f; only the date differs
    // between the two.
    const std::string args = "-f --private --today " + std::string(c.today) + " family.ged";
    const Outcome r = import(dir, args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Outcome g = test::run_genlist(dir.path(), {"family.html"});
    ASSERT_EQ(g.status, 0) << g.err;
    const std::string page = test::read_file(dir / "family.html");
    for (std::string_view theirs : {"Lena", "1990", "12 MAY"}) {
      // Comparing two truth values tests both directions: on 2026-12-18 the words must be missing,
      // on 2026-12-19 they must be there.
      EXPECT_EQ(page.find(theirs) == std::string::npos, c.masked) << c.today << " " << theirs;
    }
    // genlist's report names every identifier it reads.
    EXPECT_EQ(g.out.find("Gavle") == std::string::npos, c.masked) << c.today << g.out;
    EXPECT_NE(page.find("Nils"), std::string::npos) << c.today;
  }
}

// Each value cut to fit its line is named in a warning of its own, at the line the value came
// from, with its tag and the individual; the summary's count stays the values cut. A masked
// person's values that are not written are not cut, so not named.
TEST(ImportProgram, NamesEachValueCut) {
  TempDir dir;
  // Each value is just too long or made so by escaping: the place has 90 bytes against 88, the
  // names 50 against 48, and the note 200, joined from two lines of 100, against 148. The
  // occupation has 86 bytes and would fit as it stands, but its "&" grows to five bytes as HTML
  // and makes it 90.
  const std::string ged =
      "0 HEAD\n1 CHAR UTF-8\n"
      "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n2 DATE 1 JAN 1900\n2 PLAC " +
      std::string(90, 'p') + "\n1 OCCU " + std::string(85, 'o') +
      "&\n"  // 85 bytes and "&amp;": 90 as HTML text
      "0 INDI\n1 NAME " +
      std::string(50, 'g') +
      " /Lee/\n"
      "0 @I3@ INDI\n1 NAME\n2 SURN " +
      std::string(50, 's') +
      "\n1 NOTE @N1@\n"
      "0 @N1@ NOTE " +
      std::string(100, 'n') + "\n1 CONC " + std::string(100, 'n') + "\n0 TRLR\n";
  test::write_file(dir / "family.ged", ged);
  const std::string lead = "genlist-import: family.ged:";
  const std::string cut = " bytes as HTML text and is cut\n";
  const std::string no_id = lead + "9: INDI record without an identifier; nothing can link to it\n";
  const std::string place = lead + "7: the birth place (PLAC) of @I1@ is longer than 88" + cut;
  const std::string occupation = lead + "8: the occupation (OCCU) of @I1@ is longer than 88" + cut;
  const std::string surname = lead + "13: the surname (SURN) of @I3@ is longer than 48" + cut;
  Outcome r = import(dir, "--no-pictures family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, no_id + place + occupation + lead +
                       "10: the first name (NAME) of the individual at line 9 is longer than 48" +
                       cut + surname + lead +
                       "14: the general note (NOTE) of @I3@ is longer than 148" + cut +
                       "genlist-import: family.ged: 3 individuals written to idata.kvr; 5 values "
                       "cut, 0 links dropped, 6 warnings\n");
  // Born in 1900, Ann is shown; the others are masked, and only I3's surname is still written.
  r = import(dir, "-f --no-pictures --private --today 2026-06-30 family.ged");
  EXPECT_EQ(r.status, 0);
  // The long first name and the note belong to masked people and are not written, so two of the
  // five cuts disappear: three cuts and the missing identifier make four warnings.
  EXPECT_EQ(r.err, no_id + place + occupation + surname +
                       "genlist-import: family.ged: 3 individuals written to idata.kvr, 2 of them "
                       "masked (2 presumed living, 0 marked private); 3 values cut, 0 links "
                       "dropped, 4 warnings\n");

  // Past twenty warnings the others are counted, the same on one thread and on several.
  std::string many = "0 HEAD\n1 CHAR UTF-8\n";
  for (int i = 1; i <= 25; ++i) {
    // 89 letters are one more than the 88 that fit, so each of the 25 people gives exactly one
    // warning.
    many += "0 @I" + std::to_string(i) + "@ INDI\n1 RELI " + std::string(89, 'r') + "\n";
  }
  test::write_file(dir / "many.ged", many + "0 TRLR\n");
  std::string shown;
  for (int i = 1; i <= 20; ++i) {
    shown += "genlist-import: many.ged:" + std::to_string(2 + 2 * i) +
             ": the religion (RELI) of @I" + std::to_string(i) + "@ is longer than 88" + cut;
  }
  // With several threads the warnings must still come out in the order of the file, and the same
  // twenty must be the ones shown.
  for (const std::string threads : {"1", "3"}) {
    r = import(dir, "-f --no-pictures --threads " + threads + " many.ged");
    EXPECT_EQ(r.status, 0);
    // Only the printing stops at twenty; the summary still counts all 25, and the line before it
    // accounts for the 5 left out.
    EXPECT_EQ(r.err, shown +
                         "genlist-import: 5 more warnings not shown\n"
                         "genlist-import: many.ged: 25 individuals written to idata.kvr; 25 "
                         "values cut, 0 links dropped, 25 warnings\n")
        << threads;
  }
}

}  // namespace
}  // namespace genlist::import
