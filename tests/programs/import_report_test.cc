// What --report tells of a publication under --private, through the real genlist-import: each
// step of the rule gives its verdict and the evidence it went by, the report agrees with the
// data file written, --living omit leaves the masked out with every link to them, and a
// masked person's name in someone else's text is found, in time that grows as the file does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "import_program.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

constexpr std::string_view kHeader = "identifier\twritten\tname\tverdict\treason\n";

// The fields of a report line.
struct Line {
  std::string identifier, written, name, verdict, reason;
};

// The report's lines after its header; a line without five fields fails the test.
std::vector<Line> read_report(const std::string& report) {
  std::vector<Line> lines;
  EXPECT_EQ(report.substr(0, kHeader.size()), kHeader);
  for (std::size_t at = kHeader.size(); at < report.size();) {
    const std::size_t nl = report.find('\n', at);
    EXPECT_NE(nl, std::string::npos) << "the report ends without a line feed";
    if (nl == std::string::npos) break;
    std::vector<std::string> fields;
    for (std::size_t from = at;;) {
      const std::size_t tab = report.find('\t', from);
      if (tab == std::string::npos || tab > nl) {
        fields.push_back(report.substr(from, nl - from));
        break;
      }
      fields.push_back(report.substr(from, tab - from));
      from = tab + 1;
    }
    EXPECT_EQ(fields.size(), 5u) << report.substr(at, nl - at);
    fields.resize(5);
    lines.push_back(Line{fields[0], fields[1], fields[2], fields[3], fields[4]});
    at = nl + 1;
  }
  return lines;
}

// Checks that the data file is what the report says of it: a block for each individual shown
// or masked, in the report's order and under the identifier it names, masked exactly where it
// says masked, and none for the left out, whose identifier appears nowhere.
void expect_agree(const std::string& report, const std::string& data, std::string_view what) {
  const std::vector<Line> lines = read_report(report);
  const test::KvrFile kvr = test::read_kvr(data);
  ASSERT_EQ(kvr.fault, "") << what;
  std::size_t b = 0;
  for (const Line& l : lines) {
    if (l.verdict == "omitted") {
      EXPECT_EQ(l.written, "") << what;
      EXPECT_EQ(data.find(l.identifier), std::string::npos) << what << ": " << l.identifier;
      continue;
    }
    ASSERT_LT(b, kvr.blocks.size()) << what << ": more people in the report than blocks";
    const test::KvrBlock& block = kvr.blocks[b++];
    EXPECT_EQ(block.value("ID"), l.written) << what;
    if (l.verdict == "masked") {
      EXPECT_EQ(block.value("FN"), "Living") << what << ": " << l.identifier;
      for (const std::string_view key :
           {"MN", "BD", "BP", "BN", "DD", "DP", "DN", "UP", "UN", "ED", "OC", "RE", "GN"}) {
        EXPECT_EQ(block.value(key), "") << what << ": " << l.identifier << " " << key;
      }
    } else {
      EXPECT_EQ(l.verdict, "shown") << what;
      EXPECT_NE(block.value("FN"), "Living") << what << ": " << l.identifier;
      EXPECT_EQ(l.name.substr(0, block.value("FN").size()), block.value("FN")) << what;
    }
  }
  EXPECT_EQ(b, kvr.blocks.size()) << what << ": blocks the report does not name";
}

// Jane's records with the lines given for her; her parents, spouse and child where a case
// needs them.
constexpr std::string_view kJane = "0 @I1@ INDI\n1 NAME Jane /Doe/\n1 SEX F\n";

TEST(ReportProgram, EachStepOfTheRuleGivesItsVerdictAndItsEvidence) {
  struct Case {
    std::string_view what, records, options, report;
  };
  // Counted from 1 June 2026 unless the case says otherwise: with 110 years, born in 1916 or
  // later is recent.
  static const Case kCases[] = {
      {"a dated death", "1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE 3 MAR 2020\n", "",
       "I1\tI1\tJane Doe\tshown\tdied 2020\n"},
      {"an undated burial", "1 BURI\n2 PLAC York\n", "",
       "I1\tI1\tJane Doe\tshown\tburied (undated)\n"},
      {"a cremation", "1 BIRT\n2 DATE 1980\n1 CREM\n2 DATE 2024\n", "",
       "I1\tI1\tJane Doe\tshown\tcremated 2024\n"},
      {"a death that proves nothing falls through to the birth",
       "1 BIRT\n2 DATE 1990\n1 DEAT\n2 DATE (Living)\n", "",
       "I1\tI1\tJane Doe\tmasked\tborn 1990\n"},
      {"a death after today proves nothing", "1 BIRT\n2 DATE 1850\n1 DEAT\n2 DATE 2026\n",
       "--today 2025-12-31", "I1\tI1\tJane Doe\tshown\tborn 1850\n"},
      {"born long ago", "1 BIRT\n2 DATE 1890\n", "", "I1\tI1\tJane Doe\tshown\tborn 1890\n"},
      {"the latest of the births and baptisms", "1 BIRT\n2 DATE 1880\n1 BAPM\n2 DATE 1990\n", "",
       "I1\tI1\tJane Doe\tmasked\tbaptised 1990\n"},
      {"a christening", "1 CHR\n2 DATE ABT 1884\n", "",
       "I1\tI1\tJane Doe\tshown\tchristened 1884\n"},
      {"an unreadable birth date", "1 BIRT\n2 DATE 14.07.1925\n", "",
       "I1\tI1\tJane Doe\tmasked\tbirth date unreadable: 14.07.1925\n"},
      {"an unreadable christening, whatever the death says",
       "1 CHR\n2 DATE 1995-12-25\n1 DEAT\n2 DATE unknown\n", "",
       "I1\tI1\tJane Doe\tmasked\tchristening date unreadable: 1995-12-25\n"},
      {"a lower bound is no year", "1 BIRT\n2 DATE AFT 1900\n", "",
       "I1\tI1\tJane Doe\tmasked\tnothing to go on (born after 1900 gives no year)\n"},
      {"nothing at all", "", "", "I1\tI1\tJane Doe\tmasked\tnothing to go on\n"},
      {"RESN on a person long dead", "1 RESN privacy\n1 DEAT\n2 DATE 1900\n", "",
       "I1\tI1\tJane Doe\tmasked\tRESN privacy on the person\n"},
      {"RESN as a GEDCOM 7 list", "1 RESN CONFIDENTIAL, LOCKED\n", "",
       "I1\tI1\tJane Doe\tmasked\tRESN confidential on the person\n"},
      {"--today moves the line", "1 BIRT\n2 DATE 1915\n", "--today 2025-06-01",
       "I1\tI1\tJane Doe\tmasked\tborn 1915\n"},
      {"--living-years moves the line", "1 BIRT\n2 DATE 1970\n", "--living-years 50",
       "I1\tI1\tJane Doe\tshown\tborn 1970\n"},
      {"a year before the era", "1 BIRT\n2 DATE 44 B.C.\n", "",
       "I1\tI1\tJane Doe\tshown\tborn 44 BC\n"},
      // Relatives decide for Jane, who has no year of her own.
      {"a mother's year",
       "1 FAMC @F1@\n0 @I2@ INDI\n1 NAME Ann /Doe/\n1 BIRT\n2 DATE 1960\n"
       "0 @F1@ FAM\n1 WIFE @I2@\n1 CHIL @I1@\n",
       "",
       "I1\tI1\tJane Doe\tmasked\tno year of their own; mother born 1960, so about 1980\n"
       "I2\tI2\tAnn Doe\tmasked\tborn 1960\n"},
      {"a father known only by his death",
       "1 FAMC @F1@\n0 @P@ INDI\n1 NAME Per /Doe/\n1 DEAT\n"
       "2 DATE 1890\n0 @F1@ FAM\n1 HUSB @P@\n1 CHIL @I1@\n",
       "",
       "I1\tI1\tJane Doe\tshown\tno year of their own; father died 1890, so about 1910\n"
       "P\tP\tPer Doe\tshown\tdied 1890\n"},
      {"a child born long ago",
       "1 FAMS @F1@\n0 @C@ INDI\n1 NAME Ola /Doe/\n1 BIRT\n2 DATE 1890\n"
       "1 FAMC @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @C@\n",
       "",
       "I1\tI1\tJane Doe\tshown\tchild born 1890\n"
       "C\tC\tOla Doe\tshown\tborn 1890\n"},
      {"a child's year",
       "1 FAMS @F1@\n0 @I3@ INDI\n1 NAME Ola /Doe/\n1 BIRT\n2 DATE 1990\n"
       "1 FAMC @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I3@\n",
       "",
       "I1\tI1\tJane Doe\tmasked\tno year of their own; child born 1990, so about 1970\n"
       "I3\tI3\tOla Doe\tmasked\tborn 1990\n"},
      {"a spouse's year",
       "1 FAMS @F1@\n0 @I4@ INDI\n1 NAME Per /Doe/\n1 BIRT\n2 DATE 1950\n"
       "1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I4@\n1 WIFE @I1@\n",
       "",
       "I1\tI1\tJane Doe\tmasked\tno year of their own; spouse born 1950, so about 1950\n"
       "I4\tI4\tPer Doe\tmasked\tborn 1950\n"},
      {"a lower bound of her own lifts the estimate",
       "1 BIRT\n2 DATE AFT 1950\n1 FAMC @F1@\n0 @P@ INDI\n1 NAME Per /Doe/\n1 BIRT\n"
       "2 DATE 1850\n0 @F1@ FAM\n1 HUSB @P@\n1 CHIL @I1@\n",
       "",
       "I1\tI1\tJane Doe\tmasked\tno year of their own; father born 1850, so about 1870, but "
       "born after 1950\n"
       "P\tP\tPer Doe\tshown\tborn 1850\n"},
      // What is written, as the data file has it.
      {"an identifier that spells her is replaced",
       "0 @I_Jane_1990@ INDI\n1 NAME Jane /Roe/\n1 BIRT\n2 DATE 1990\n", "",
       "I1\tI1\tJane Doe\tmasked\tnothing to go on\n"
       "I_Jane_1990\tL1\tJane Roe\tmasked\tborn 1990\n"},
      {"an identifier written as HTML text", "0 @I&2@ INDI\n1 NAME Ann /Lee/\n1 DEAT Y\n", "",
       "I1\tI1\tJane Doe\tmasked\tnothing to go on\n"
       "I&2\tI&amp;2\tAnn Lee\tshown\tdied (undated)\n"},
  };
  for (const Case& c : kCases) {
    TempDir dir;
    test::write_file(dir / "family.ged", ged(std::string(kJane) + std::string(c.records)));
    const std::string options = c.options.empty() ? "--today 2026-06-01" : std::string(c.options);
    const Outcome r =
        import(dir, "--private " + options + " --no-pictures --report report.tsv family.ged");
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;
    const std::string report = test::read_file(dir / "report.tsv");
    EXPECT_EQ(report, std::string(kHeader) + std::string(c.report)) << c.what;
    expect_agree(report, test::read_file(dir / "idata.kvr"), c.what);
  }
}

// A family over three generations where the one in the middle is presumed living, with links
// to them from both sides: from their parents' family, their spouse and their child.
constexpr std::string_view kMiddle =
    "0 @I1@ INDI\n1 NAME Karl /Berg/\n1 DEAT\n2 DATE 1970\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Ida /Berg/\n1 DEAT\n2 DATE 1980\n1 FAMS @F1@\n"
    "0 @P_Nils_1960@ INDI\n1 NAME Nils /Berg/\n1 BIRT\n2 DATE 1960\n2 PLAC Oslo\n"
    "1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I4@ INDI\n1 NAME Eva /Lund/\n1 DEAT\n2 DATE 2020\n1 FAMS @F2@\n"
    "0 @I5@ INDI\n1 NAME Per /Berg/\n1 BIRT\n2 DATE 1985\n1 DEAT\n2 DATE 2021\n1 FAMC @F2@\n"
    "0 @I6@ INDI\n1 NAME Tor /Berg/\n1 BIRT\n2 DATE 1995\n1 FAMC @F2@\n"
    "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @P_Nils_1960@\n"
    "0 @F2@ FAM\n1 HUSB @P_Nils_1960@\n1 WIFE @I4@\n1 CHIL @I5@\n1 CHIL @I6@\n";

TEST(ReportProgram, OmitLeavesTheMaskedOutWithEveryLinkToThem) {
  TempDir dir;
  test::write_file(dir / "family.ged", ged(kMiddle));
  const Outcome r = import(dir,
                           "--private --today 2026-06-01 --living omit --no-pictures "
                           "--report report.tsv family.ged");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "genlist-import: family.ged: 4 individuals written to idata.kvr, 2 left out (2 "
            "presumed living, 0 marked private); 0 values cut, 0 links dropped, 0 warnings\n");
  const std::string report = test::read_file(dir / "report.tsv");
  EXPECT_EQ(report, std::string(kHeader) +
                        "I1\tI1\tKarl Berg\tshown\tdied 1970\n"
                        "I2\tI2\tIda Berg\tshown\tdied 1980\n"
                        "P_Nils_1960\t\tNils Berg\tomitted\tborn 1960\n"
                        "I4\tI4\tEva Lund\tshown\tdied 2020\n"
                        "I5\tI5\tPer Berg\tshown\tdied 2021\n"
                        "I6\t\tTor Berg\tomitted\tborn 1995\n");
  const std::string data = test::read_file(dir / "idata.kvr");
  expect_agree(report, data, "omit");
  // Nothing of them, not even a made-up identifier; their child keeps its mother, their
  // widow is written without a spouse.
  for (const std::string_view gone : {"Nils", "Tor", "I6", "Oslo", "1960", "ID: L", "Living"}) {
    EXPECT_EQ(data.find(gone), std::string::npos) << gone << "\n" << data;
  }
  const test::KvrFile kvr = test::read_kvr(data);
  ASSERT_EQ(kvr.blocks.size(), 4u);
  EXPECT_EQ(kvr.blocks[2].value("SP"), "");
  EXPECT_EQ(kvr.blocks[3].value("FA"), "");
  EXPECT_EQ(kvr.blocks[3].value("MO"), "I4");
  EXPECT_EQ(kvr.blocks[0].value("SP"), "I2");

  // Masked, the default, they stay in the tree under a made-up identifier.
  const Outcome masked = import(dir,
                                "-f --private --today 2026-06-01 --living mask "
                                "--no-pictures --report report.tsv family.ged");
  ASSERT_EQ(masked.status, 0) << masked.err;
  EXPECT_NE(masked.err.find(", 2 of them masked (2 presumed living, 0 marked private); "),
            std::string::npos)
      << masked.err;
  const std::string masked_data = test::read_file(dir / "idata.kvr");
  expect_agree(test::read_file(dir / "report.tsv"), masked_data, "mask");
  EXPECT_NE(masked_data.find("FA: L1\nMO: I4\n"), std::string::npos) << masked_data;
}

TEST(ReportProgram, AMaskedPersonsNameInShownTextIsWarnedOf) {
  // Jane is presumed living; her grandfather's note and his place of death name her, and
  // Janet, who is no one masked, is named too.
  const std::string records =
      "0 @I1@ INDI\n1 NAME Olof /Doe/\n1 DEAT\n2 DATE 1990\n2 PLAC Jane   DOE's house\n"
      "1 NOTE Grandfather of Janet Doe and of\n2 CONT Jane Doe (born 1995).\n"
      "0 @I2@ INDI\n1 NAME Jane /Doe/\n1 BIRT\n2 DATE 1995\n"
      "0 @I_Ann_Lee@ INDI\n1 NAME Ann Mary /Lee/\n1 BIRT\n2 DATE 1999\n"
      "0 @I4@ INDI\n1 NAME Bo /Lee/\n1 DEAT\n2 DATE 2000\n1 OCCU Tutor of Ann Mary Lee\n";
  TempDir dir;
  test::write_file(dir / "family.ged", ged(records));
  const Outcome r =
      import(dir, "--private --today 2026-06-01 --no-pictures --report report.tsv family.ged");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "genlist-import: family.ged:3: the death place of I1 holds the name of I2 (Jane Doe), "
            "who is masked\n"
            "genlist-import: family.ged:3: the general note of I1 holds the name of I2 (Jane Doe), "
            "who is masked\n"
            "genlist-import: family.ged:18: the occupation of I4 holds the name of L1 (Ann Mary "
            "Lee), who is masked\n"
            "genlist-import: family.ged: 4 individuals written to idata.kvr, 2 of them masked (2 "
            "presumed living, 0 marked private); 0 values cut, 0 links dropped, 3 warnings (3 of "
            "them masked people's names in shown text)\n");
  // The text itself is written as it is.
  const std::string data = test::read_file(dir / "idata.kvr");
  EXPECT_NE(data.find("GN: Grandfather of Janet Doe and of Jane Doe (born 1995).\n"),
            std::string::npos)
      << data;
  expect_agree(test::read_file(dir / "report.tsv"), data, "names");

  // Left out, they are named by the identifier of the file.
  const Outcome omit = import(dir,
                              "-f --private --today 2026-06-01 --living omit "
                              "--no-pictures family.ged");
  ASSERT_EQ(omit.status, 0) << omit.err;
  EXPECT_NE(omit.err.find("family.ged:18: the occupation of I4 holds the name of @I_Ann_Lee@ "
                          "(Ann Mary Lee), who is left out\n"),
            std::string::npos)
      << omit.err;
}

TEST(ReportProgram, ValuesCannotBreakTheReport) {
  // Tabs, control characters and a zero byte in an identifier and names.
  static constexpr char kZero[] = "0 @I2@ INDI\n1 NAME B\0o /X/\n1 DEAT Y\n";
  const std::string records = "0 @I\t1@ INDI\n1 NAME Jane\x01\tAnn /Doe\x1bRoe/\n1 BURI\n" +
                              std::string(kZero, sizeof kZero - 1);
  TempDir dir;
  test::write_file(dir / "family.ged", ged(records));
  const Outcome r = import(dir, "--private --no-pictures --report - -o out.kvr family.ged");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kHeader) + "I 1\tI_1\tJane  Ann Doe Roe\tshown\tburied (undated)\n" +
                       "I2\tI2\tBo X\tshown\tdied (undated)\n")
      << test::escape(r.out);
}

TEST(ReportProgram, TheReportIsWrittenSafelyOrNotAtAll) {
  TempDir dir;
  const std::string family = ged(std::string(kJane) + "1 BIRT\n2 DATE 1990\n");
  test::write_file(dir / "family.ged", family);
  test::write_file(dir / "report.tsv", "old report\n");
  struct Case {
    std::string_view what, args, err;
    int status;
  };
  static const Case kCases[] = {
      {"an existing report needs -f", "--private --report report.tsv family.ged",
       "genlist-import: report.tsv exists; use -f to replace it\n", 1},
      {"never the input", "-f --private --report ./family.ged family.ged",
       "genlist-import: will not write the report over its input family.ged\n", 1},
      {"never the output", "-f --private -o out.kvr --report ./out.kvr family.ged",
       "genlist-import: will not write the report over the output out.kvr\n", 1},
      {"never standard output twice", "--private -o - --report - family.ged",
       "genlist-import: the report and the output cannot both go to standard output (try "
       "'genlist-import --help')\n",
       2},
      {"only with --private", "--report r.tsv family.ged",
       "genlist-import: --living and --report only apply with --private (try 'genlist-import "
       "--help')\n",
       2},
      {"--living only with --private", "--living omit family.ged",
       "genlist-import: --living and --report only apply with --private (try 'genlist-import "
       "--help')\n",
       2},
      {"--living takes mask or omit", "--private --living hide family.ged",
       "genlist-import: --living needs mask or omit, not 'hide' (try 'genlist-import --help')\n",
       2},
      {"a failed import leaves no report", "-f --private --report report.tsv notes.txt",
       "genlist-import: notes.txt: not a GEDCOM file (it does not begin with 0 HEAD)\n", 1},
      {"a report that cannot be written stops the run before it starts",
       "--private -o out.kvr --report sub family.ged",
       "genlist-import: cannot write sub: Is a directory\n", 1},
  };
  test::write_file(dir / "notes.txt", "Dear family,\n");
  ASSERT_TRUE(std::filesystem::create_directory(dir / "sub"));
  for (const Case& c : kCases) {
    const Outcome r = import(dir, std::string(c.args) + " --no-pictures");
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(test::read_file(dir / "report.tsv"), "old report\n") << c.what;
    EXPECT_EQ(test::read_file(dir / "family.ged"), family) << c.what;
    EXPECT_FALSE(test::exists(dir / "out.kvr")) << c.what;
    EXPECT_FALSE(test::exists(dir / "r.tsv")) << c.what;
  }
  // --help names both options.
  const Outcome help = import(dir, "--help");
  EXPECT_NE(help.out.find("[--living mask|omit] [--report FILE]]"), std::string::npos);
  EXPECT_NE(help.out.find("\n      --report FILE    write who is shown, masked or left out"),
            std::string::npos);
  EXPECT_NE(help.out.find("\n      --living omit    leave the masked out of OUTPUT"),
            std::string::npos);
  // With -f it is replaced, beside the data file; nothing else is left behind.
  const Outcome r = import(dir, "-f --private --no-pictures --report report.tsv family.ged");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::read_file(dir / "report.tsv").substr(0, kHeader.size()), kHeader);
  EXPECT_EQ(
      test::list_dir(dir.path()),
      (std::vector<std::string>{"family.ged", "idata.kvr", "notes.txt", "report.tsv", "sub"}));
}

TEST(ReportProgram, TheExampleTreeAsTheReadmeShowsIt) {
  // The example GEDCOM file is the example data file, whose records it is up to the
  // end-of-data line (the section after it, its families, the example does not have), and its
  // report is the one documented.
  const std::string example = GENLIST_SOURCE_DIR "/examples/";
  TempDir dir;
  const Outcome plain = import(dir, "--no-pictures -o - '" + example + "family.ged'");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::size_t end_of_data = plain.out.find("\nEOF\n");
  ASSERT_NE(end_of_data, std::string::npos);
  EXPECT_EQ(plain.out.substr(0, end_of_data + 5), test::read_file(example + "idata.kvr"));
  const Outcome r = import(
      dir, "--private --today 2026-06-01 --no-pictures --report - '" + example + "family.ged'");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string report = std::string(kHeader) +
                             "I1\tI1\tSøren Peder Kjær\tshown\tdied 1910\n"
                             "I2\tI2\tMarie Élise Dubois\tshown\tdied 1921\n"
                             "I3\tI3\tAnders Søren Kjær\tshown\tdied 1944\n"
                             "I4\tI4\tZofia Małgorzata Wiśniewska\tshown\tborn 1872\n"
                             "I5\tI5\tIngrid Kjær\tshown\tdied 1871\n"
                             "I6\tI6\tJosé María Núñez\tshown\tborn 1869\n"
                             "I7\tI7\tKaren Ane Kjær\tshown\tdied 1950\n"
                             "I8\tI8\tBjørn Anders Kjær\tshown\tdied 1976\n"
                             "I9\tI9\tÅse Gudrun Øvergård\tshown\tdied 1990\n"
                             "I10\tI10\tFrançoise Hélène Kjær\tshown\tno year of their own; "
                             "mother born 1872, so about 1892\n"
                             "I11\tI11\tMateo Núñez Kjær\tshown\tdied 1967\n"
                             "I12\tI12\tKim Lykke Kjær\tmasked\tborn 1928\n"
                             "I13\tI13\tJürgen Björn Kjær\tmasked\tborn 1930\n"
                             "I14\tI14\tRenée Zoë Lefèvre\tmasked\tborn 1932\n";
  EXPECT_EQ(r.out, report);
  // The README shows it whole, the manual page two of its lines.
  const std::string readme = test::read_file(GENLIST_SOURCE_DIR "/README.md");
  EXPECT_NE(readme.find("```\n" + report + "```\n"), std::string::npos);
  const std::string manual = test::read_file(GENLIST_SOURCE_DIR "/docs/genlist-import.1.in");
  for (const std::string_view line : {"I10\tI10\tFrançoise", "I12\tI12\tKim Lykke Kjær\tmasked"}) {
    EXPECT_NE(manual.find(line), std::string::npos) << line;
  }
}

// A GEDCOM file of n individuals, three in ten presumed living, each with a name of their own;
// each of the others has a note that names one of the living.
std::string named_family(std::size_t n) {
  auto word = [](std::size_t k) {
    std::string w;
    for (std::size_t i = 0; i < 4; ++i, k /= 26) w += static_cast<char>('a' + k % 26);
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
  };
  std::string records;
  std::vector<std::size_t> living;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 10 < 3) living.push_back(i);
  }
  for (std::size_t i = 0; i < n; ++i) {
    records += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME " + word(i) + " " + word(i + n) + " /" +
               word(i + 2 * n) + "/\n";
    if (i % 10 < 3) {
      records += "1 BIRT\n2 DATE 1990\n";
    } else {
      const std::size_t named = living[(i * 7919) % living.size()];
      records += "1 DEAT\n2 DATE 1900\n2 PLAC Hamlet of " + word(i + 3 * n) + "\n1 NOTE Wrote to " +
                 word(named) + " " + word(named + n) + " " + word(named + 2 * n) +
                 " about the farm and its fields\n";
    }
  }
  return ged(records);
}

// Processor time of one run of the importer on one thread, in seconds, by the kernel's count of
// the child's time; the run must find `names` names.
double seconds_to_import(const TempDir& dir, std::size_t names) {
  const std::string out = dir / "out.txt", err = dir / "err.txt";
  const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid =
      test::spawn(dir.path(),
                  {GENLIST_IMPORT_BINARY, "--threads", "1", "--private", "--today", "2026-06-01",
                   "--no-pictures", "-f", "-o", "out.kvr", "family.ged"},
                  o, e);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  ::close(o);
  ::close(e);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string messages = test::read_file(err);
  EXPECT_NE(messages.find(" warnings (" + std::to_string(names) + " of them masked people's"),
            std::string::npos)
      << messages.substr(messages.size() > 300 ? messages.size() - 300 : 0);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(ReportProgram, TheNameCheckTakesTimeAsTheFileGrows) {
  // At these sizes a search for each masked name in each shown text takes seconds at 4n, 16
  // times as long as at n, and the check in one pass milliseconds, sanitizers included
  // (docs/performance.md, "Names of the masked in shown text").
  constexpr std::size_t kN = 12000;
  double took[2];
  for (const std::size_t k : {std::size_t{0}, std::size_t{1}}) {
    const std::size_t n = kN << (2 * k);
    TempDir dir;
    test::write_file(dir / "family.ged", named_family(n));
    double best = 1e9;
    for (int run = 0; run < 3; ++run) best = std::min(best, seconds_to_import(dir, n / 10 * 7));
    took[k] = best;
  }
  // Linear growth is 4 times; the slack covers a busy machine, not a square (16 times).
  EXPECT_LE(took[1], 8 * took[0] + 0.25)
      << took[0] << " s for n = " << kN << ", " << took[1] << " s for 4n";
}

}  // namespace
}  // namespace genlist::import
