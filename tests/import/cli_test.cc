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
#include "test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

constexpr std::string_view kGed =
    "0 HEAD\n1 CHAR UTF-8\n"
    "0 @I1@ INDI\n1 NAME Søren Peder /Kjær/\n1 SEX M\n1 BIRT\n2 DATE 3 MAR 1841\n"
    "2 PLAC Ribe, Danmark\n1 DEAT\n2 DATE 17 NOV 1910\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Marie Élise /Dubois/\n1 SEX F\n1 FAMS @F1@\n"
    "0 @I3@ INDI\n1 NAME Anders /Kjær/\n1 SEX M\n1 FAMC @F1@\n1 FAMS @F9@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n";

// What kGed must become, byte for byte. Lines without a value are still written, with the blank
// after the colon, and I1 and I2 name each other as SP. SP of I3 is empty because its link was
// dropped.
constexpr std::string_view kKvr =
    "REC\nID: I1\nFN: Søren\nMN: Peder\nSN: Kjær\nSX: M\nBD: 3 MAR 1841\nBP: Ribe, Danmark\nBN: \n"
    "DD: 17 NOV 1910\nDP: \nDN: \nUP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: I2\nEND\n"
    "REC\nID: I2\nFN: Marie\nMN: Élise\nSN: Dubois\nSX: F\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \n"
    "UP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: I1\nEND\n"
    "REC\nID: I3\nFN: Anders\nMN: \nSN: Kjær\nSX: M\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \nUP: \n"
    "UN: \nED: \nOC: \nRE: \nGN: \nFA: I1\nMO: I2\nSP: \nEND\nEOF\n";

// Names the input as it was given on the command line, so a test that expects this text must call
// its file family.ged.
constexpr std::string_view kWarning =
    "genlist-import: family.ged:20: FAMS @F9@ is not the identifier of any family record; the "
    "link is dropped\n";

// Runs in `dir`, so relative names are looked up and written there. `args` goes to the shell as it
// stands and is split at blanks; the program's path is quoted so that blanks in it do no harm.
Outcome import(const TempDir& dir, const std::string& args) {
  return test::run_shell(dir.path(), "'" GENLIST_IMPORT_BINARY "' " + args);
}

TEST(ImportProgram, WritesIdataKvrAndSumsUp) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  const Outcome r = import(dir, "family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  // The dropped link counts both as a link and as a warning. It does not change the exit status,
  // which stays 0.
  EXPECT_EQ(r.err, std::string(kWarning) +
                       "genlist-import: family.ged: 3 individuals written to idata.kvr; 0 values "
                       "cut, 1 link dropped, 1 warning\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), kKvr);
  // Nothing but input and output is left, so a temporary file not cleaned up would show here.
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"family.ged", "idata.kvr"}));
}

TEST(ImportProgram, OutputOptions) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  // A name that starts with a dash. Without the -- before it, it would look like -o with the value
  // dd.ged, just as -oother.kvr names other.kvr.
  test::write_file(dir / "-odd.ged", kGed);

  // A single dash means standard output. The data must arrive there alone, with the warning and
  // the summary kept on standard error, so that it can be piped.
  Outcome r = import(dir, "-o - family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kKvr);
  EXPECT_EQ(r.err, std::string(kWarning) +
                       "genlist-import: family.ged: 3 individuals written to standard output; 0 "
                       "values cut, 1 link dropped, 1 warning\n");
  EXPECT_FALSE(test::exists(dir / "idata.kvr"));

  // Each form writes other.kvr anew, and nothing else.
  for (const std::string args :
       {"-o other.kvr family.ged", "--output other.kvr family.ged", "--output=other.kvr family.ged",
        "-oother.kvr family.ged", "family.ged -o other.kvr", "-o other.kvr -- -odd.ged"}) {
    // These runs do not use -f and would refuse to write over the file left by the run before.
    // Removing it also proves that each form creates the file itself.
    std::filesystem::remove(dir / "other.kvr");
    r = import(dir, args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(test::read_file(dir / "other.kvr"), kKvr) << args;
    EXPECT_EQ(test::list_dir(dir.path()),
              (std::vector<std::string>{"-odd.ged", "family.ged", "other.kvr"}))
        << args;
  }
  EXPECT_FALSE(test::exists(dir / "idata.kvr"));
}

TEST(ImportProgram, ReplacesAnExistingFileOnlyWhenForced) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  test::write_file(dir / "idata.kvr", "old contents\n");

  // The refusal is a plain failure with status 1, and the old file must keep its contents.
  Outcome r = import(dir, "family.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "genlist-import: idata.kvr exists; use -f to replace it\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), "old contents\n");

  // A file that is not GEDCOM leaves the old output as it was, even with -f, and no
  // temporary file behind.
  test::write_file(dir / "notes.txt", "Dear family,\n");
  // -f permits replacing the file but not losing it: the old output has to survive until the new
  // one is complete.
  r = import(dir, "-f notes.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "genlist-import: notes.txt: not a GEDCOM file (it does not begin with 0 HEAD)\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), "old contents\n");
  EXPECT_EQ(test::list_dir(dir.path()),
            (std::vector<std::string>{"family.ged", "idata.kvr", "notes.txt"}));

  r = import(dir, "--force family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), kKvr);
}

// Failures of reading and writing give status 1, unlike errors in the arguments, which give 2. The
// message carries the system's own reason.
TEST(ImportProgram, Failures) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  Outcome r = import(dir, "missing.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "genlist-import: cannot read missing.ged: No such file or directory\n");
  r = import(dir, "-o no/such/dir/idata.kvr family.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "genlist-import: cannot write no/such/dir/idata.kvr: No such file or directory\n");
  // The failed runs leave neither an empty output nor a directory made on the way.
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"family.ged"});
}

// Peak memory of genlist-import converting `file` in `dir`, in bytes, from the kernel's count.
long peak_bytes(const TempDir& dir, const std::string& file) {
  // Takes both output streams of the program, so that its summary does not mix with the test's own
  // output.
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // -f is needed because the runs share a directory: the second finds the idata.kvr of the first.
  const pid_t pid = test::spawn(dir.path(), {GENLIST_IMPORT_BINARY, "-f", file}, null, null);
  ::close(null);
  int status = 0;
  struct rusage usage {};
  // wait4 reports on this one child. getrusage for all children would give the largest seen so
  // far, and a later, smaller run could not be measured.
  EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file;
  // Linux gives ru_maxrss in units of 1024 bytes.
  return usage.ru_maxrss * 1024;
}

TEST(ImportProgram, MemoryGrowsWithTheFileNotItsLines) {
  // One note of a million CONC lines (12 MB): it took 77 MB, one entry a line; what is left
  // over a small file's run is the file itself, mapped.
  TempDir dir;
  const std::string big = hostile_ged::long_conc(1000000);
  test::write_file(dir / "big.ged", big);
  test::write_file(dir / "small.ged", hostile_ged::long_conc(10));
  // The small run measures what the program needs in any case, and subtracting it leaves what the
  // big file adds.
  const long small = peak_bytes(dir, "small.ged");
  const long large = peak_bytes(dir, "big.ged");
  // Allows growth of one and a half times the file, about 18 MB for 12 MB. The mapped file fits in
  // that, while one entry a line at 77 MB does not. The limit is cast to long because the
  // difference is signed and may come out negative.
  EXPECT_LT(large - small, static_cast<long>(big.size() * 3 / 2))
      << small << " bytes for a small file, " << large << " for " << big.size();
}

TEST(ImportProgram, HelpVersionAndUsageErrors) {
  TempDir dir;
  for (const char* help : {"-h", "--help", "--help family.ged"}) {
    const Outcome r = import(dir, help);
    EXPECT_EQ(r.status, 0) << help;
    // Compares the first 51 characters, which end at the bracket after --private, so the text
    // beyond may change without breaking the test.
    EXPECT_EQ(r.out.substr(0, 51), "usage: genlist-import [-f] [-o OUTPUT] [--private [") << help;
    EXPECT_NE(r.out.find("--today DATE"), std::string::npos) << help;
    EXPECT_EQ(r.err, "") << help;
  }
  Outcome r = import(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "genlist-import " GENLIST_VERSION "\n");
  // The line above follows the build's version by itself. This one is written out, so a new
  // version number has to be entered here too.
  EXPECT_EQ(r.out, "genlist-import 0.2.0\n");

  struct Case {
    std::string_view args, err;
  };
  // No a.ged exists, yet none of the messages complains of that: the arguments are checked before
  // any file is opened. The values are close to valid ones: 2026-02-29 has the right form but 2026
  // is not a leap year, 0 lies just below the range, and 110y begins with a good number.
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
    // Status 2 is for wrong usage and lets a script tell it from a failed conversion, which gives
    // 1.
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  EXPECT_TRUE(test::list_dir(dir.path()).empty()) << "nothing is written";
}

TEST(RoundTrip, GenlistReadsTheOutputWithoutAWarning) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  // Stops here on failure, because what follows needs the idata.kvr written by this run.
  ASSERT_EQ(import(dir, "family.ged").status, 0);
  // Passes just the name of the page to write. The data is found because the importer's default
  // output name is the one genlist reads.
  const Outcome g = test::run_genlist(dir.path(), {"family.html"});
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.err, "");
  EXPECT_EQ(g.out,
            "family.html = filename\nInput file opened....\n\n"
            "ID: I1\n |FN: Søren\n |MN: Peder\n |SN: Kjær\n\n"
            "ID: I2\n |FN: Marie\n |MN: Élise\n |SN: Dubois\n\n"
            "ID: I3\n |FN: Anders\n |MN: \n |SN: Kjær\n\n\n"
            "Input file read....\nNumber of individuals read =3\nInput file closed...\n");
  const std::string page = test::read_file(dir / "family.html");
  // Names and dates must reach the page as UTF-8, including the letters beyond ASCII.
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

TEST(RoundTrip, PrivatePagesShowNothingOfTheLiving) {
  TempDir dir;
  test::write_file(dir / "family.ged", kLivingGed);
  // Fixing the day keeps the result the same whenever the test runs. On it, I2 is 76 and has no
  // death. I3 has no date at all and is tied to her as the husband in F2. I1 has a death date and
  // is shown.
  const Outcome r = import(dir, "--private --today 2026-12-18 family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "genlist-import: family.ged: 3 individuals written to idata.kvr, 2 of them masked (2 "
            "presumed living, 0 marked private); 0 values cut, 0 links dropped, 0 warnings\n");
  const Outcome g = test::run_genlist(dir.path(), {"family.html"});
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.err, "");
  // Masking puts Living for the first name and empties the middle name, but keeps surname,
  // identifier and sex, so the family still hangs together.
  EXPECT_EQ(g.out,
            "family.html = filename\nInput file opened....\n\n"
            "ID: I1\n |FN: Karl\n |MN: Otto\n |SN: Berg\n\n"
            "ID: I2\n |FN: Living\n |MN: \n |SN: Berg\n\n"
            "ID: I3\n |FN: Living\n |MN: \n |SN: Holm\n\n\n"
            "Input file read....\nNumber of individuals read =3\nInput file closed...\n");
  const std::string page = test::read_file(dir / "family.html");
  EXPECT_NE(page.find("Karl Otto Berg (4 APR 1890 - 9 SEP 1960)"), std::string::npos) << page;
  // The two blanks surround the empty middle name, and the empty brackets are where the dates
  // would be.
  EXPECT_NE(page.find("<img src='female.gif' /> Living  Berg ( - )"), std::string::npos) << page;
  EXPECT_NE(page.find("<img src='male.gif' /> Living  Holm ( - )"), std::string::npos) << page;
  const std::string data = test::read_file(dir / "idata.kvr");
  // Words that belong to the two masked people alone; Karl's dates, for instance, have neither MAY
  // nor 1950. They are looked for in the page, in what genlist prints and in the data file, so a
  // leak at any stage is caught.
  for (std::string_view theirs :
       {"Lena", "Sofia", "1950", "MAY", "Gävle", "snow", "Pilot", "Nils", "bees"}) {
    EXPECT_EQ(page.find(theirs), std::string::npos) << theirs;
    EXPECT_EQ(g.out.find(theirs), std::string::npos) << theirs;
    EXPECT_EQ(data.find(theirs), std::string::npos) << theirs;
  }
  // The rule counts from today when no date is given.
  ASSERT_EQ(import(dir, "--private -o today.kvr family.ged").status, 0);
  // Holds as long as someone born in 1950 still counts as living on the day of the run.
  EXPECT_EQ(test::read_file(dir / "today.kvr"), data);
  // Without --private the same file shows them.
  ASSERT_EQ(import(dir, "-f -o open.kvr family.ged").status, 0);
  // Shows that the words were missing because of --private, and not because the importer fails to
  // read them from this file.
  EXPECT_NE(test::read_file(dir / "open.kvr").find("FN: Lena\nMN: Sofia\n"), std::string::npos);
}

}  // namespace
}  // namespace genlist::import
