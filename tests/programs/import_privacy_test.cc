// What --private publishes, through the real genlist-import and both of genlist's pages: no
// living person is shown by a death that proves nothing, by an identifier that spells them, or
// by a family marked private.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "import_program.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

// The data file, the classic page and the linked page made from `records` under --private,
// counted from 18 December 2026; the import's messages in `err`.
struct Published {
  std::string err, data, page, linked;
};

Published publish(std::string_view records) {
  TempDir dir;
  test::write_file(dir / "family.ged", ged(records));
  Published p;
  const Outcome r = import(dir, "--private --no-pictures --today 2026-12-18 family.ged");
  EXPECT_EQ(r.status, 0) << r.err;
  p.err = r.err;
  p.data = test::read_file(dir / "idata.kvr");
  EXPECT_EQ(test::run_genlist(dir.path(), {"-q", "page.html"}).status, 0);
  EXPECT_EQ(test::run_genlist(dir.path(), {"-q", "--linked", "linked.html"}).status, 0);
  p.page = test::read_file(dir / "page.html");
  p.linked = test::read_file(dir / "linked.html");
  return p;
}

TEST(PrivateProgram, OnlyADeathDatedByAPastYearOrUndatedShowsTheLiving) {
  // Jane was born in 1990 in Leeds; each case adds what the file says of her death.
  constexpr std::string_view kJane = "0 @I1@ INDI\n1 NAME Jane /Doe/\n1 SEX F\n1 BIRT\n";
  const struct {
    std::string_view death;
    std::string_view born;  // her birth's lines
    bool shown;
  } kCases[] = {
      {"1 DEAT\n2 DATE (Living)\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE unknown\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE Living\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE alive\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE ?\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE N/A\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE 2030-01-01\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 DEAT\n2 DATE BEF 2099\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 BURI\n2 DATE (planned)\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      {"1 CREM\n2 DATE 2027\n", "2 DATE 1990\n2 PLAC Leeds\n", false},
      // What still proves a death, and a phrase that leaves the birth to decide.
      {"1 DEAT\n2 PLAC York\n", "2 DATE 1990\n2 PLAC Leeds\n", true},
      {"1 DEAT Y\n", "2 DATE 1990\n2 PLAC Leeds\n", true},
      {"1 DEAT\n2 DATE 2020\n", "2 DATE 1990\n2 PLAC Leeds\n", true},
      {"1 BURI\n2 DATE 3 MAR 2021\n", "2 DATE 1990\n2 PLAC Leeds\n", true},
      {"1 DEAT\n2 DATE (Living)\n", "2 DATE 1850\n2 PLAC Leeds\n", true},
  };
  for (const auto& c : kCases) {
    const std::string what = std::string(c.born) + std::string(c.death);
    const Published p = publish(std::string(kJane) + std::string(c.born) + std::string(c.death));
    EXPECT_NE(p.err.find(c.shown ? "0 of them masked" : "1 of them masked (1 presumed living"),
              std::string::npos)
        << what << p.err;
    // The classic page shows no places.
    const std::string_view year = c.born.substr(7, 4);
    for (const std::string* text : {&p.data, &p.page, &p.linked}) {
      for (const std::string_view theirs : {std::string_view("Jane"), year}) {
        EXPECT_EQ(text->find(theirs) != std::string::npos, c.shown) << what << theirs;
      }
      if (text != &p.page) {
        EXPECT_EQ(text->find("Leeds") != std::string::npos, c.shown) << what << "Leeds";
      }
    }
  }
}

TEST(PrivateProgram, AMaskedIdentifierIsKeptOnlyWhenPlainlyNumbered) {
  // Jane's identifier spells her; her husband's is numbered as some programs write them; her
  // daughter's is longer than a link line takes, so without the rule links to her are dropped.
  const Published p = publish(
      "0 @I_Jane_Doe_1990@ INDI\n1 NAME Jane /Doe/\n1 SEX F\n1 BIRT\n2 DATE 1990\n1 FAMS @F1@\n"
      "0 @I0042@ INDI\n1 NAME Per /Doe/\n1 SEX M\n1 BIRT\n2 DATE 1989\n1 FAMS @F1@\n"
      "0 @Daughter_of_Jane_Doe_born_2015@ INDI\n1 NAME Ola /Doe/\n1 BIRT\n2 DATE 2015\n"
      "1 FAMC @F1@\n1 FAMS @F2@\n"
      "0 @I7@ INDI\n1 NAME Kim /Lund/\n1 BIRT\n2 DATE 2014\n1 FAMS @F2@\n"
      "0 @F1@ FAM\n1 HUSB @I0042@\n1 WIFE @I_Jane_Doe_1990@\n1 CHIL "
      "@Daughter_of_Jane_Doe_born_2015@\n"
      "0 @F2@ FAM\n1 HUSB @I7@\n1 WIFE @Daughter_of_Jane_Doe_born_2015@\n");
  EXPECT_NE(p.err.find("4 of them masked (4 presumed living, 0 marked private); 0 values cut, "
                       "0 links dropped"),
            std::string::npos)
      << p.err;
  for (const std::string* text : {&p.data, &p.page, &p.linked}) {
    EXPECT_EQ(text->find("Jane_Doe"), std::string::npos) << *text;
    EXPECT_EQ(text->find("Daughter"), std::string::npos) << *text;
  }
  for (const std::string_view line : {"ID: L1\n", "ID: I0042\n", "ID: L2\n", "ID: I7\n",
                                      "FA: I0042\nMO: L1\n", "SP: L1\n", "SP: L2\n"}) {
    EXPECT_NE(p.data.find(line), std::string::npos) << line << p.data;
  }
  EXPECT_NE(p.page.find("Individual: L1"), std::string::npos);
  EXPECT_NE(p.linked.find("<p id=\"L1\">"), std::string::npos);
}

TEST(PrivateProgram, AFamilyMarkedPrivateLinksNobody) {
  // Everyone is long dead and shown; the partnership and the child's parents are private.
  const Published p = publish(
      "0 @I1@ INDI\n1 NAME Jane /Doe/\n1 BIRT\n2 DATE 1850\n1 DEAT\n1 FAMS @F1@\n"
      "0 @I2@ INDI\n1 NAME John /Doe/\n1 BIRT\n2 DATE 1849\n1 DEAT\n1 FAMS @F1@\n"
      "0 @I3@ INDI\n1 NAME Ann /Doe/\n1 BIRT\n2 DATE 1880\n1 DEAT\n1 FAMC @F1@\n"
      "0 @F1@ FAM\n1 RESN privacy\n1 HUSB @I2@\n1 WIFE @I1@\n1 CHIL @I3@\n");
  EXPECT_NE(p.err.find("0 of them masked"), std::string::npos) << p.err;
  EXPECT_EQ(p.data.find("FA: \nMO: \nSP: \nEND\n"), p.data.find("FA: ")) << p.data;
  for (const std::string_view link : {"FA: I", "MO: I", "SP: I"}) {
    EXPECT_EQ(p.data.find(link), std::string::npos) << link << p.data;
  }
  for (const std::string_view label : {"Father:", "Mother:", "Spouse:", "Children:"}) {
    EXPECT_EQ(p.linked.find(label), std::string::npos) << label << p.linked;
  }
  EXPECT_NE(p.linked.find("Ann"), std::string::npos);
}

TEST(PrivateProgram, TodayFarAheadIsRefused) {
  TempDir dir;
  test::write_file(dir / "family.ged", ged("0 @I1@ INDI\n1 NAME Jane /Doe/\n"));
  for (const std::string_view day : {"9999-12-31", "2200-01-01"}) {
    const Outcome r = import(dir, "--private --today " + std::string(day) + " family.ged");
    EXPECT_EQ(r.status, 2) << day;
    EXPECT_EQ(r.err.find("genlist-import: --today " + std::string(day) +
                         " is more than a year after today, "),
              0u)
        << r.err;
    EXPECT_FALSE(test::exists(dir / "idata.kvr")) << day;
  }
  // Today itself, by the machine's clock, is taken.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  char today[16];
  ASSERT_GT(std::strftime(today, sizeof today, "%Y-%m-%d", &local), 0u);
  const Outcome ok = import(dir, "--private --today " + std::string(today) + " family.ged");
  EXPECT_EQ(ok.status, 0) << ok.err;
}

}  // namespace
}  // namespace genlist::import
