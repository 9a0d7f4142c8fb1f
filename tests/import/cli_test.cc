// The real genlist-import program: options, exit statuses, the output file's safety, and a
// round trip through the real genlist.
#include <gtest/gtest.h>

#include <string>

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

constexpr std::string_view kKvr =
    "REC\nID: I1\nFN: Søren\nMN: Peder\nSN: Kjær\nSX: M\nBD: 3 MAR 1841\nBP: Ribe, Danmark\nBN: \n"
    "DD: 17 NOV 1910\nDP: \nDN: \nUP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: I2\nEND\n"
    "REC\nID: I2\nFN: Marie\nMN: Élise\nSN: Dubois\nSX: F\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \n"
    "UP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: I1\nEND\n"
    "REC\nID: I3\nFN: Anders\nMN: \nSN: Kjær\nSX: M\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \nUP: \n"
    "UN: \nED: \nOC: \nRE: \nGN: \nFA: I1\nMO: I2\nSP: \nEND\nEOF\n";

constexpr std::string_view kWarning =
    "genlist-import: family.ged:20: FAMS @F9@ is not the identifier of any family record; the "
    "link is dropped\n";

Outcome import(const TempDir& dir, const std::string& args) {
  return test::run_shell(dir.path(), "'" GENLIST_IMPORT_BINARY "' " + args);
}

TEST(ImportProgram, WritesIdataKvrAndSumsUp) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  const Outcome r = import(dir, "family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(kWarning) +
                       "genlist-import: family.ged: 3 individuals written to idata.kvr; 0 values "
                       "cut, 1 link dropped, 1 warning\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), kKvr);
  EXPECT_EQ(test::list_dir(dir.path()), (std::vector<std::string>{"family.ged", "idata.kvr"}));
}

TEST(ImportProgram, OutputOptions) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  test::write_file(dir / "-odd.ged", kGed);

  Outcome r = import(dir, "-o - family.ged");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kKvr);
  EXPECT_EQ(r.err, std::string(kWarning) +
                       "genlist-import: family.ged: 3 individuals written to standard output; 0 "
                       "values cut, 1 link dropped, 1 warning\n");
  EXPECT_FALSE(test::exists(dir / "idata.kvr"));

  for (const std::string args :
       {"-o other.kvr family.ged", "--output other.kvr family.ged", "--output=other.kvr family.ged",
        "family.ged -o other.kvr", "-f -o other.kvr -- -odd.ged"}) {
    r = import(dir, "-f " + args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
    EXPECT_EQ(test::read_file(dir / "other.kvr"), kKvr) << args;
  }
  EXPECT_FALSE(test::exists(dir / "idata.kvr"));
}

TEST(ImportProgram, ReplacesAnExistingFileOnlyWhenForced) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  test::write_file(dir / "idata.kvr", "old contents\n");

  Outcome r = import(dir, "family.ged");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "genlist-import: idata.kvr exists; use -f to replace it\n");
  EXPECT_EQ(test::read_file(dir / "idata.kvr"), "old contents\n");

  // A file that is not GEDCOM leaves the old output as it was, even with -f, and no
  // temporary file behind.
  test::write_file(dir / "notes.txt", "Dear family,\n");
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
  EXPECT_EQ(test::list_dir(dir.path()), std::vector<std::string>{"family.ged"});
}

TEST(ImportProgram, HelpVersionAndUsageErrors) {
  TempDir dir;
  for (const char* help : {"-h", "--help", "--help family.ged", "-x --help"}) {
    const Outcome r = import(dir, help);
    if (std::string_view(help) == "-x --help") {
      EXPECT_EQ(r.status, 2) << "an unknown option before --help is still an error";
      continue;
    }
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_EQ(r.out.substr(0, 44), "usage: genlist-import [-f] [-o OUTPUT] FILE.") << help;
    EXPECT_EQ(r.err, "") << help;
  }
  Outcome r = import(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "genlist-import " GENLIST_VERSION "\n");
  EXPECT_EQ(r.out, "genlist-import 0.2.0\n");

  struct Case {
    std::string_view args, err;
  };
  static const Case kCases[] = {
      {"", "genlist-import: no GEDCOM file given (try 'genlist-import --help')\n"},
      {"-x a.ged", "genlist-import: unknown option -x (try 'genlist-import --help')\n"},
      {"--frobnicate a.ged",
       "genlist-import: unknown option --frobnicate (try 'genlist-import --help')\n"},
      {"a.ged -o", "genlist-import: option -o needs a file name (try 'genlist-import --help')\n"},
      {"a.ged b.ged",
       "genlist-import: more than one input file: b.ged (try 'genlist-import --help')\n"},
      {"-f", "genlist-import: no GEDCOM file given (try 'genlist-import --help')\n"},
  };
  for (const Case& c : kCases) {
    r = import(dir, std::string(c.args));
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
  EXPECT_TRUE(test::list_dir(dir.path()).empty()) << "nothing is written";
}

TEST(RoundTrip, GenlistReadsTheOutputWithoutAWarning) {
  TempDir dir;
  test::write_file(dir / "family.ged", kGed);
  ASSERT_EQ(import(dir, "family.ged").status, 0);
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
  for (std::string_view shown : {"Søren", "Peder", "Kjær", "3 MAR 1841", "17 NOV 1910", "Marie",
                                 "Élise", "Dubois", "Anders"}) {
    EXPECT_NE(page.find(shown), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace genlist::import
