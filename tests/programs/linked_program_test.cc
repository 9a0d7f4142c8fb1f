// genlist --linked through the real program: the same run as the listing's (report, -q, the
// safe replacement), the title on either page, and the order of the locale the environment
// names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "support/test_util.h"

namespace genlist {
namespace {

using test::Outcome;
using test::TempDir;

TEST(LinkedProgram, RunsAsTheListingDoes) {
  // The same report, warnings and status as the listing, with a line too long for its field.
  std::vector<test::Person> people = test::kFamily;
  people[1].first = std::string(60, 'x');
  const std::string data = test::data_file(people);
  TempDir dir;
  test::write_file(dir / "idata.kvr", data);
  const Outcome classic = test::run_genlist(dir.path(), {"a.html"});
  const Outcome linked = test::run_genlist(dir.path(), {"--linked", "a.html"});
  EXPECT_EQ(linked.status, classic.status);
  EXPECT_EQ(linked.out, classic.out);
  EXPECT_EQ(linked.err, classic.err);
  EXPECT_NE(classic.err, "");
  const std::string page = test::read_file(dir / "a.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 40);
  EXPECT_NE(page.find("<title>Genealogy Listing</title>"), std::string::npos);

  const Outcome titled =
      test::run_genlist(dir.path(), {"--title", "Berg <family>", "--linked", "b.html"});
  EXPECT_EQ(titled.status, 0);
  EXPECT_NE(test::read_file(dir / "b.html").find("<title>Berg &lt;family&gt;</title>"),
            std::string::npos);
  const Outcome equals = test::run_genlist(dir.path(), {"--title=T", "c.html"});
  EXPECT_EQ(equals.status, 0);
  EXPECT_TRUE(test::read_file(dir / "c.html")
                  .starts_with("<html>\n<body bgcolor=#FFFFFF>\n"
                               "<title>T</title>\n"));

  TempDir empty;
  const Outcome missing = test::run_genlist(empty.path(), {"--linked", "a.html"});
  const Outcome missing_classic = test::run_genlist(empty.path(), {"a.html"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, missing_classic.err);
  EXPECT_EQ(test::list_dir(empty.path()), std::vector<std::string>{});
}

TEST(LinkedProgram, TakesTheListingsQuietAndSafeReplacement) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", test::data_file(test::kFamily));
  // -q leaves the report out of the linked run too.
  const Outcome quiet = test::run_genlist(dir.path(), {"-q", "--linked", "a.html"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(test::read_file(dir / "a.html").starts_with("<!DOCTYPE html>\n"));
  // Each page replaces the other, since both are pages.
  const Outcome classic = test::run_genlist(dir.path(), {"-q", "a.html"});
  EXPECT_EQ(classic.status, 0) << classic.err;
  EXPECT_TRUE(test::read_file(dir / "a.html").starts_with("<html>\n"));
  const Outcome again = test::run_genlist(dir.path(), {"-q", "--linked", "a.html"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(test::read_file(dir / "a.html").starts_with("<!DOCTYPE html>\n"));
  // A file that is no page stays as it was, with the listing's refusal.
  const std::string gedcom = "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n";
  test::write_file(dir / "family.ged", gedcom);
  const Outcome refused = test::run_genlist(dir.path(), {"--linked", "family.ged"});
  const Outcome refused_classic = test::run_genlist(dir.path(), {"family.ged"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, refused_classic.err);
  // Refused before the data file is read: the page's name is all the report says.
  EXPECT_EQ(refused.out, "family.ged = filename\n");
  EXPECT_EQ(refused_classic.out, "family.ged = filename\n");
  EXPECT_NE(refused.err.find("it is not an HTML page"), std::string::npos) << refused.err;
  EXPECT_EQ(test::read_file(dir / "family.ged"), gedcom);
}

TEST(LinkedProgram, SortsByTheLocaleOfTheEnvironment) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", test::data_file({{"I1", "Per", "",
                                                        "\xC3\x85"
                                                        "berg",
                                                        "M", "", ""},
                                                       {"I2", "Per", "", "Olsen", "M", "", ""}}));
  const struct {
    const char* env;
    bool aberg_first;
  } cases[] = {{"LC_ALL=C", true},
               {"LC_ALL=nb_NO.UTF-8", false},
               {"LC_ALL= LC_COLLATE=nb_NO.UTF-8 LANG=C", false},
               {"LC_ALL= LC_COLLATE= LANG=nb_NO.UTF-8", false},
               {"LC_ALL=C.UTF-8 LANG=nb_NO.UTF-8", true}};
  for (const auto& c : cases) {
    const Outcome o = test::run_shell(
        dir.path(), std::string("env ") + c.env + " \"$GENLIST\" --linked p.html >/dev/null");
    ASSERT_EQ(o.status, 0) << c.env << o.err;
    const std::string page = test::read_file(dir / "p.html");
    EXPECT_EQ(page.find("<p id=\"I1\"") < page.find("<p id=\"I2\""), c.aberg_first) << c.env;
  }
}

// A data file of people whose texts are these, one person a case, with a place of birth.
std::string people_born_in(const std::string& surname, const std::string& place) {
  std::array<std::string, kKvrLineCount> lines =
      test::field_lines({"I1", "Per", "", surname, "M", "1 JAN 1900", ""});
  lines[static_cast<std::size_t>(KvrLine::kBirthPlace)] += place;
  return test::block(lines) + "EOF\n";
}

// The linked page declares UTF-8 by every text it shows, places and the title among them: a
// server that names no character set then leaves no guess to the browser.
TEST(LinkedProgram, DeclaresUtf8ByEveryTextItShows) {
  const std::string declaration = "<html>\n<head>\n<meta charset=\"utf-8\">\n";
  const struct {
    const char* what;
    std::string data;
    std::vector<std::string> args;
    bool declared;
  } cases[] = {
      {"ASCII names, a UTF-8 place", people_born_in("Hansen", "R\xC3\xB8nne, Bornholm"), {}, true},
      {"ASCII names and places, a UTF-8 title",
       people_born_in("Hansen", "Ribe"),
       {"--title", "The Kj\xC3\xA6r family"},
       true},
      {"ASCII throughout", people_born_in("Hansen", "Ribe"), {}, false},
      {"a Latin-1 place", people_born_in("Kj\xC3\xA6r", "R\xF8nne"), {}, false},
      {"a Latin-1 title", people_born_in("Kj\xC3\xA6r", "Ribe"), {"--title", "Kj\xE6r"}, false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    test::write_file(dir / "idata.kvr", c.data);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-q", "--linked", "p.html"});
    const Outcome o = test::run_genlist(dir.path(), args);
    ASSERT_EQ(o.status, 0) << c.what << o.err;
    const std::string page = test::read_file(dir / "p.html");
    EXPECT_EQ(page.find(declaration) == std::string("<!DOCTYPE html>\n").size(), c.declared)
        << c.what << "\n"
        << page.substr(0, 120);
    EXPECT_EQ(page.find("charset") != std::string::npos, c.declared) << c.what;
  }
}

// The page's language is the collation locale's, as the environment names it; none without one.
TEST(LinkedProgram, LanguageOfTheCollationLocale) {
  TempDir dir;
  test::write_file(dir / "idata.kvr", test::data_file(test::kFamily));
  const struct {
    const char* env;
    const char* html;
  } cases[] = {{"LC_ALL=nb_NO.UTF-8", "<html lang=\"nb\">"},
               {"LC_ALL= LC_COLLATE=de_DE.UTF-8 LANG=C", "<html lang=\"de\">"},
               {"LC_ALL= LC_COLLATE= LANG=sv_SE", "<html lang=\"sv\">"},
               {"LC_ALL=C", "<html>"},
               {"LC_ALL=POSIX", "<html>"},
               {"LC_ALL=C.UTF-8 LANG=nb_NO.UTF-8", "<html>"},
               {"-u LC_ALL -u LC_COLLATE -u LANG", "<html>"}};
  for (const auto& c : cases) {
    const Outcome o = test::run_shell(
        dir.path(), std::string("env ") + c.env + " \"$GENLIST\" -q --linked p.html");
    ASSERT_EQ(o.status, 0) << c.env << o.err;
    const std::string page = test::read_file(dir / "p.html");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n" + std::string(c.html) + "\n<head>\n"))
        << c.env << "\n"
        << page.substr(0, 60);
  }
}

// Each link of the letter bar says where it goes: no two say the same, the surnames in other
// scripts and the people without a surname under words of their own.
TEST(LinkedProgram, LetterBarLinksSayWhereTheyGo) {
  TempDir dir;
  test::write_file(
      dir / "idata.kvr",
      test::data_file({{"I1", "Per", "", "Berg", "M", "", ""},
                       {"I2", "Eleni", "", "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xAC", "F", "", ""},
                       {"I3", "Kim", "", "", "F", "", ""}}));
  const Outcome o = test::run_shell(dir.path(), "env LC_ALL=C \"$GENLIST\" -q --linked p.html");
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string page = test::read_file(dir / "p.html");
  const std::size_t from = page.find("<nav>\n<p>");
  ASSERT_NE(from, std::string::npos);
  const std::string bar = page.substr(from, page.find("</p>", from) - from);
  std::vector<std::string> texts;
  for (std::size_t at = bar.find("\">"); at != std::string::npos; at = bar.find("\">", at + 1)) {
    texts.push_back(bar.substr(at + 2, bar.find("</a>", at) - at - 2));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"B", "Other scripts", "No surname"})) << bar;
  EXPECT_NE(bar.find("<a href=\"#index-none\">No surname</a>"), std::string::npos) << bar;
}

// A record of a hand-written file: these names and these lines' texts.
std::string written_record(const std::string& id, const std::string& first, const std::string& sur,
                           const std::vector<std::pair<KvrLine, std::string>>& texts = {}) {
  std::array<std::string, kKvrLineCount> lines =
      test::field_lines({id, first, "", sur, "M", "", ""});
  for (const auto& [line, text] : texts) lines[static_cast<std::size_t>(line)] += text;
  return test::block(lines);
}

// `page` without its lines that begin with one of `labels`.
std::string without_lines(const std::string& page, const std::vector<std::string>& labels) {
  std::string out;
  std::size_t at = 0;
  while (at < page.size()) {
    const std::size_t end = std::min(page.find('\n', at), page.size() - 1) + 1;
    const std::string line = page.substr(at, end - at);
    bool drop = false;
    for (const std::string& l : labels) drop = drop || line.starts_with(l);
    if (!drop) out += line;
    at = end;
  }
  return out;
}

TEST(LinkedProgram, ShowsTheSectionAndLeavesTheRestAsItWas) {
  const std::vector<std::pair<KvrLine, std::string>> facts = {
      {KvrLine::kBirthDate, "1820"},         {KvrLine::kBirthNote, "At home"},
      {KvrLine::kDeathNote, "Of fever"},     {KvrLine::kBurialPlace, "Oak Hill"},
      {KvrLine::kBurialNote, "By the wall"}, {KvrLine::kEducation, "School"},
      {KvrLine::kOccupation, "Farmer"},      {KvrLine::kReligion, "Lutheran"},
      {KvrLine::kNote, "A good man"},        {KvrLine::kSpouse, "I2"}};
  const std::string records =
      written_record("I1", "Martin", "Warner", facts) +
      written_record("I2", "Anna", "Bell", {{KvrLine::kSpouse, "I1"}}) +
      written_record("I3", "Tom", "Warner", {{KvrLine::kFather, "I1"}, {KvrLine::kMother, "I2"}}) +
      written_record("I4", "Sue", "Warner", {{KvrLine::kFather, "I1"}});
  const std::string bare =
      written_record("I1", "Martin", "Warner",
                     {{KvrLine::kBirthDate, "1820"}, {KvrLine::kSpouse, "I2"}}) +
      records.substr(records.find("REC\nID: I2"));
  const std::string section =
      "FAM\nHU: I1\nWI: I2\nMD: 1 MAY 1850\nMP: Ribe\nCH: I3\nEND\n"
      "FAM\nHU: I1\nWI: I5\nCH: I4\nEND\nPER\nID: I1\nNS: Sr\nBU: 1890\nEND\n";
  TempDir plain, with, stripped;
  test::write_file(plain / "idata.kvr", records + "EOF\n");
  test::write_file(with / "idata.kvr", records + "EOF\n" + section);
  test::write_file(stripped / "idata.kvr", bare + "EOF\n");
  for (const TempDir* d : {&plain, &with, &stripped}) {
    ASSERT_EQ(test::run_genlist(d->path(), {"c.html"}).status, 0);
  }
  const Outcome linked_plain = test::run_genlist(plain.path(), {"--linked", "l.html"});
  const Outcome linked_with = test::run_genlist(with.path(), {"--linked", "l.html"});
  const Outcome linked_stripped = test::run_genlist(stripped.path(), {"--linked", "l.html"});
  // The section changes neither the report nor the listing; its warnings name their lines.
  EXPECT_EQ(linked_with.out, linked_plain.out);
  EXPECT_EQ(linked_plain.err, "");
  EXPECT_EQ(linked_with.err,
            "genlist: idata.kvr:99: no record has the identifier \"I5\"; the section's lines "
            "naming it are left out\n");
  EXPECT_EQ(test::read_file(with / "c.html"), test::read_file(plain / "c.html"));
  // Without the section the page differs from one without the new fields by their lines only.
  const std::string page_plain = test::read_file(plain / "l.html");
  EXPECT_EQ(without_lines(page_plain, {"<br>Birth note: ", "<br>Death note: ", "<br>Buried ",
                                       "<br>Burial note: ", "<br>Occupation: ", "<br>Education: ",
                                       "<br>Religion: ", "<br>Note: "}),
            test::read_file(stripped / "l.html"));
  EXPECT_NE(page_plain.find("<b>Martin Warner</b>\n<br>Born 1820\n<br>Birth note: At home\n"
                            "<br>Death note: Of fever\n<br>Buried in Oak Hill\n"
                            "<br>Burial note: By the wall\n<br>Occupation: Farmer\n"
                            "<br>Education: School\n<br>Religion: Lutheran\n"
                            "<br>Note: A good man\n<br>Spouse: <a href=\"#I2\">Anna Bell</a>\n"
                            "<br>Children: <a href=\"#I4\">Sue Warner</a>, <a href=\"#I3\">Tom "
                            "Warner</a>\n</p>"),
            std::string::npos)
      << page_plain;
  // With it, the person block and each family, in the section's order.
  const std::string page_with = test::read_file(with / "l.html");
  EXPECT_NE(page_with.find("<b>Martin Warner Sr</b>\n<br>Born 1820\n<br>Birth note: At home\n"
                           "<br>Death note: Of fever\n<br>Buried 1890 in Oak Hill\n"),
            std::string::npos)
      << page_with;
  EXPECT_NE(page_with.find("<br>Spouse: <a href=\"#I2\">Anna Bell</a>, married 1 MAY 1850 in "
                           "Ribe\n<br>Children: <a href=\"#I3\">Tom Warner</a>\n<br>Children: "
                           "<a href=\"#I4\">Sue Warner</a>\n</p>"),
            std::string::npos)
      << page_with;
}

#ifdef GENLIST_IMPORT_BINARY
TEST(LinkedProgram, ShowsTheFamiliesOfGrampsExampleTree) {
  // Gramps' example tree as GEDCOM, through the importer: a man with two wives, and a suffix.
  const char* example = "/usr/share/doc/gramps/example/gramps/example.gramps";
  if (::access(example, R_OK) != 0 ||
      test::run_shell("/", "command -v gramps >/dev/null").status != 0) {
    GTEST_SKIP() << "gramps or its example tree is not installed";
  }
  TempDir dir;
  const Outcome exported =
      test::run_shell(dir.path(), std::string("HOME=\"$PWD\" gramps -i ") + example +
                                      " -e tree.ged >/dev/null 2>&1");
  ASSERT_EQ(exported.status, 0) << exported.err;
  const Outcome imported = test::run_shell(dir.path(), "'" GENLIST_IMPORT_BINARY "' tree.ged");
  ASSERT_EQ(imported.status, 0) << imported.err;
  const std::string data = test::read_file(dir / "idata.kvr");
  if (data.find("\nEOF\nFAM\n") == std::string::npos) {
    GTEST_SKIP() << "the importer writes no families after the end-of-data line";
  }
  ASSERT_EQ(test::run_genlist(dir.path(), {"-q", "--linked", "p.html"}).status, 0);
  const std::string page = test::read_file(dir / "p.html");
  const std::size_t at = page.find("<p id=\"I0020\">");
  ASSERT_NE(at, std::string::npos);
  const std::string entry = page.substr(at, page.find("</p>", at) - at);
  EXPECT_NE(entry.find("<b>Martin Bogarte Warner</b>"), std::string::npos) << entry;
  // Each wife with the marriage's date and place, and that family's children after her.
  std::size_t wives = 0;
  for (std::size_t s = entry.find("<br>Spouse: "); s != std::string::npos;
       s = entry.find("<br>Spouse: ", s + 1)) {
    const std::string line = entry.substr(s, entry.find('\n', s) - s);
    EXPECT_NE(line.find(", married "), std::string::npos) << line;
    EXPECT_NE(line.find(" in "), std::string::npos) << line;
    EXPECT_EQ(entry.compare(entry.find('\n', s) + 1, 14, "<br>Children: "), 0) << entry;
    ++wives;
  }
  EXPECT_EQ(wives, 2u) << entry;
  // The nickname after the given names, the suffix after the whole surname.
  const std::size_t lewis = page.find("<p id=\"I0044\">");
  ASSERT_NE(lewis, std::string::npos);
  const std::size_t bold = page.find("<b>", lewis);
  const std::string name = page.substr(bold, page.find("</b>", bold) + 4 - bold);
  EXPECT_TRUE(name.starts_with("<b>Lewis Anderson &quot;Big Louie&quot; Garner") ||
              name.starts_with("<b>Lewis Anderson \"Big Louie\" Garner"))
      << name;
  EXPECT_TRUE(name.ends_with(" Sr</b>")) << name;
}
#endif

}  // namespace
}  // namespace genlist
