// The linked page: its layout on a small family, its anchors and links, the character set and
// the title.
#include "genlist/linked_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "genlist/family_links.h"
#include "genlist/page_charset.h"
#include "genlist/page_styles.h"
#include "genlist/run.h"
#include "support/test_util.h"

namespace genlist {
namespace {

struct Entry {
  test::Person who;
  std::string birth_place, death_place, father, mother, spouse;
};

std::string family_file(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    std::array<std::string, kKvrLineCount> lines = test::field_lines(e.who);
    lines[static_cast<std::size_t>(KvrLine::kBirthPlace)] += e.birth_place;
    lines[static_cast<std::size_t>(KvrLine::kDeathPlace)] += e.death_place;
    lines[static_cast<std::size_t>(KvrLine::kFather)] += e.father;
    lines[static_cast<std::size_t>(KvrLine::kMother)] += e.mother;
    lines[static_cast<std::size_t>(KvrLine::kSpouse)] += e.spouse;
    out += test::block(lines);
  }
  return out + "EOF\n";
}

// One of each thing an entry can hold: both parents, a father whose identifier names no
// record, a spouse line naming oneself, an identifier that cannot be an anchor, one used twice,
// one that is the page's own anchor, one that is another record's fallback anchor, a masked
// person, no surname, a place without its date, and text with a character reference.
const std::vector<Entry> kFixture = {
    {{"I1", "Per", "Nils", "Berg", "M", "1 JAN 1900", "2 FEB 1980"}, "Oslo", "", "I9", "", "I2"},
    {{"I2", "Kari", "", "Berg", "F", "", ""}, "Bergen", "", "", "", "I1"},
    {{"I3", "Ola", "", "Berg", "M", "1930", ""}, "", "", "I1", "I2", "I3"},
    {{"\xC3\x98"
      "4",
      "Anne", "", "Dahl", "F", "", "1999"},
     "",
     "T&oslash;nsberg",
     "",
     "I2",
     ""},
    {{"I1", "Eva", "", "Dahl", "F", "", ""}, "", "", "", "", ""},
    {{"index", "Living", "", "Berg", "M", "", ""}, "", "", "I1", "I2", ""},
    {{"r4", "Tor", "", "", "M", "", ""},
     "",
     "",
     "",
     "\xC3\x98"
     "4",
     ""},
};

// The one text beyond ASCII, the identifier "Ø4", is not shown: its anchor is "r4_", and the link
// to it shows the name. So the page does not declare UTF-8.
constexpr char kExpectedPage[] = R"(<!DOCTYPE html>
<html>
<head>
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Berg &amp; Dahl &lt;1900&gt;</title>
<style>
body{font-family:sans-serif;line-height:1.4;max-width:50em;margin:0 auto;padding:0 .6em;overflow-wrap:anywhere}
nav p a{display:inline-block;min-width:1.5em;padding:.2em;text-align:center}
nav ul{columns:14em;padding-left:1.2em}
h2{border-bottom:1px solid #999;margin-top:1.5em}
main p{margin:.4em 0 .9em}
main>div{content-visibility:auto;contain-intrinsic-size:auto 1000em}
img{vertical-align:middle}
</style>
</head>
<body>
<h1>Berg &amp; Dahl &lt;1900&gt;</h1>
<nav>
<p><a href="#index-2">B</a>
<a href="#index-4">D</a>
<a href="#index-none">No surname</a>
</p>
<h2 id="index">Surnames</h2>
<ul>
<li id="index-2"><a href="#I2">Berg</a> (4)</li>
<li id="index-4"><a href="#r4_">Dahl</a> (2)</li>
<li><a href="#index-none">No surname</a> (1)</li>
</ul>
</nav>
<main>
<div>
<h2>Berg</h2>
<p id="I2"><img src="female.gif" alt="female" width="24" height="24"> <b>Kari Berg</b>
<br>Born in Bergen
<br>Spouse: <a href="#I1">Per Nils Berg</a>
<br>Children: <a href="#r6">Living Berg</a>, <a href="#I3">Ola Berg</a>, <a href="#r4_">Anne Dahl</a>
</p>
<p id="r6">Living Berg</p>
<p id="I3"><img src="male.gif" alt="male" width="24" height="24"> <b>Ola Berg</b>
<br>Born 1930
<br>Father: <a href="#I1">Per Nils Berg</a>
<br>Mother: <a href="#I2">Kari Berg</a>
<br>Spouse: Ola Berg
<br>Siblings: <a href="#r6">Living Berg</a>, <a href="#r4_">Anne Dahl</a>
</p>
<p id="I1"><img src="male.gif" alt="male" width="24" height="24"> <b>Per Nils Berg</b>
<br>Born 1 JAN 1900 in Oslo
<br>Died 2 FEB 1980
<br>Father: I9
<br>Spouse: <a href="#I2">Kari Berg</a>
<br>Children: <a href="#r6">Living Berg</a>, <a href="#I3">Ola Berg</a>
</p>
<h2>Dahl</h2>
<p id="r4_"><img src="female.gif" alt="female" width="24" height="24"> <b>Anne Dahl</b>
<br>Died 1999 in T&oslash;nsberg
<br>Mother: <a href="#I2">Kari Berg</a>
<br>Children: <a href="#r4">Tor</a>
<br>Siblings: <a href="#r6">Living Berg</a>, <a href="#I3">Ola Berg</a>
</p>
<p id="r5"><img src="female.gif" alt="female" width="24" height="24"> <b>Eva Dahl</b>
</p>
<h2 id="index-none">No surname</h2>
<p id="r4"><img src="male.gif" alt="male" width="24" height="24"> <b>Tor</b>
<br>Mother: <a href="#r4_">Anne Dahl</a>
</p>
</div>
</main>
</body>
</html>
)";

// The options of the root collation and the default title, or this title.
PageOptions root(std::optional<std::string> title = {}) {
  PageOptions o;
  o.locale = "";
  o.title = std::move(title);
  return o;
}

TEST(LinkedPage, SmallFamily) {
  const std::string data = family_file(kFixture);
  const test::ReadOutcome read = test::read(data);
  Writer page;
  write_linked_page(read.table, root("Berg & Dahl <1900>"), page);
  EXPECT_EQ(page.str(), kExpectedPage);
}

// The entries are gathered a pass of page positions at a time; the page is the same whatever
// the size of a pass, down to one entry, and when a pass ends inside a surname's people or a
// block of entries.
TEST(LinkedPage, SameForAnySizeOfPass) {
  std::vector<Entry> family = kFixture;
  const char* surnames[] = {"Berg", "Dahl", "", "Kj\xC3\xA6r"};
  for (std::size_t i = 1; i <= 400; ++i) {
    const std::string id = "P" + std::to_string(i);
    family.push_back({{id, i % 3 == 0 ? "Ann" : "Per", "", surnames[i % 4], i % 2 ? "F" : "M",
                       std::to_string(1700 + i % 90), ""},
                      "Ribe",
                      "",
                      "P" + std::to_string(i * 7 % 400 + 1),
                      "P" + std::to_string(i * 13 % 450 + 1),
                      i % 5 == 0 ? "P" + std::to_string(i) : "I1"});
  }
  const std::string data = family_file(family);
  const test::ReadOutcome read = test::read(data);
  Writer whole;
  write_linked_page(read.table, root(), whole, read.table.size());
  ASSERT_NE(whole.str().find("<a href=\"#P8\">"), std::string::npos);
  for (const std::size_t per_pass : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                     std::size_t{127}, std::size_t{129}, kEntriesPerPass}) {
    Writer page;
    write_linked_page(read.table, root(), page, per_pass);
    EXPECT_EQ(page.str(), whole.str()) << per_pass;
  }
}

// The entries of a pass are gathered in pieces of a few megabytes; an entry of more than a
// piece's worth of children comes whole, after entries of any size, in any size of pass.
TEST(LinkedPage, AnEntryLargerThanAPieceOfTheBuffer) {
  std::vector<Entry> family;
  constexpr std::size_t kChildren = 25000;
  // Last on the page, so that passes of few entries have filled a piece before it.
  family.push_back({{"I1", "Per", "", "Zahl", "M", "", ""}, "", "", "", "", ""});
  for (std::size_t i = 2; i <= kChildren + 1; ++i) {
    family.push_back({{std::string(35, 'x') + std::to_string(i), std::string(40, 'a'),
                       std::string(40, 'b'), std::string(40, 'c'), "F", "", ""},
                      "",
                      "",
                      "I1",
                      i % 2 ? "I1" : "",
                      ""});
  }
  const std::string data = family_file(family);
  const test::ReadOutcome read = test::read(data);
  Writer whole;
  write_linked_page(read.table, root(), whole, read.table.size());
  const std::string& text = whole.str();
  const std::size_t at = text.find("<p id=\"I1\">");
  ASSERT_NE(at, std::string::npos);
  const std::string entry = text.substr(at, text.find("</p>", at) - at);
  std::size_t links = 0;
  for (std::size_t p = entry.find("<a href="); p != std::string::npos;
       p = entry.find("<a href=", p + 1)) {
    ++links;
  }
  EXPECT_EQ(links, kChildren);
  EXPECT_GT(entry.size(), std::size_t{4} << 20);
  for (const std::size_t per_pass : {std::size_t{1}, std::size_t{5000}, std::size_t{0}}) {
    Writer page;
    write_linked_page(read.table, root(), page, per_pass);
    EXPECT_EQ(page.str(), text) << per_pass;
  }
}

// The entries come in blocks of 128, each whole, headings wherever their surname begins.
TEST(LinkedPage, EntriesInBlocksOf128) {
  for (const std::size_t people :
       {std::size_t{1}, std::size_t{128}, std::size_t{129}, std::size_t{300}}) {
    std::vector<test::Person> persons;
    for (std::size_t i = 1; i <= people; ++i) {
      persons.push_back({"I" + std::to_string(i), "Ann", "", i % 2 == 0 ? "Berg" : "", "F",
                         std::to_string(1000 + i), ""});
    }
    const std::string data = test::data_file(persons);  // the table's records point into it
    const test::ReadOutcome read = test::read(data);
    Writer page;
    write_linked_page(read.table, root(), page);
    const std::string& text = page.str();
    const std::string main = text.substr(text.find("<main>\n"));
    std::vector<std::size_t> blocks;  // entries in each block
    for (std::size_t at = main.find("<div>\n"); at != std::string::npos;
         at = main.find("<div>\n", at + 1)) {
      const std::size_t end = main.find("</div>\n", at);
      ASSERT_NE(end, std::string::npos) << people;
      const std::string block = main.substr(at, end - at);
      EXPECT_EQ(block.find("<div>", 1), std::string::npos) << people;
      std::size_t entries = 0;
      for (std::size_t p = block.find("<p id="); p != std::string::npos;
           p = block.find("<p id=", p + 1)) {
        ++entries;
      }
      blocks.push_back(entries);
    }
    ASSERT_EQ(blocks.size(), (people + 127) / 128) << people;
    for (std::size_t b = 0; b + 1 < blocks.size(); ++b) EXPECT_EQ(blocks[b], 128u) << people;
    EXPECT_EQ(blocks.back(), people - 128 * (blocks.size() - 1)) << people;
    EXPECT_TRUE(main.ends_with("</div>\n</main>\n</body>\n</html>\n")) << people;
  }
}

// The page declares UTF-8 by every text it shows: names, dates, places, the identifiers of links
// to no record, the title; not by what it does not show. A text cut at its very end counts as
// valid.
TEST(LinkedPage, CharacterSetLineByEveryTextShown) {
  const test::Person ascii{"I1", "Ann", "", "Berg", "F", "1 JAN 1900", ""};
  const test::Person masked{"I1", "Living", "", "Berg", "F", "", ""};
  const struct {
    const char* what;
    std::vector<Entry> people;
    std::optional<std::string> title;
    bool declared;
  } cases[] = {
      {"ASCII", {{ascii, "Ribe", "", "", "", ""}}, {}, false},
      {"a UTF-8 surname",
       {{{"I1", "Ann", "", "Kj\xC3\xA6r", "F", "", ""}, "", "", "", "", ""}},
       {},
       true},
      {"UTF-8 cut at the value's end",
       {{{"I1", "Ann", "", "Kj\xC3", "F", "", ""}, "", "", "", "", ""}},
       {},
       true},
      {"Latin-1", {{{"I1", "Ann", "", "Kj\xE6r", "F", "", ""}, "", "", "", "", ""}}, {}, false},
      {"ASCII names, a UTF-8 place", {{ascii, "R\xC3\xB8nne, Bornholm", "", "", "", ""}}, {}, true},
      {"ASCII names, a UTF-8 death place", {{ascii, "", "\xC3\x85rhus", "", "", ""}}, {}, true},
      {"ASCII names, a Latin-1 place", {{ascii, "R\xF8nne", "", "", "", ""}}, {}, false},
      {"ASCII names, a UTF-8 date",
       {{{"I1", "Ann", "", "Berg", "F", "\xE2\x80\x93 1900", ""}, "", "", "", "", ""}},
       {},
       true},
      {"ASCII data, a UTF-8 title", {{ascii, "", "", "", "", ""}}, "The Kj\xC3\xA6r family", true},
      {"UTF-8 data, a Latin-1 title",
       {{{"I1", "Ann", "", "Kj\xC3\xA6r", "F", "", ""}, "", "", "", "", ""}},
       "Kj\xE6r",
       false},
      {"a UTF-8 link to no record",
       {{ascii, "", "",
         "\xC3\x98"
         "1",
         "", ""}},
       {},
       true},
      {"a Latin-1 link to no record",
       {{{"I1", "Ann", "", "Kj\xC3\xA6r", "F", "", ""},
         "",
         "",
         "\xD8"
         "1",
         "",
         ""}},
       {},
       false},
      // Not shown: the identifier (its anchor is of safe characters), a link to a record (its
      // name is), the sex, the notes, a masked person's hidden fields.
      {"a Latin-1 identifier",
       {{{"I\xE9", "Ann", "", "Kj\xC3\xA6r", "F", "", ""}, "", "", "", "", ""}},
       {},
       true},
      {"a Latin-1 link to a record",
       {{{"I\xE9", "Ann", "", "Kj\xC3\xA6r", "F", "", ""}, "", "", "", "", "I\xE9"}},
       {},
       true},
      {"the masked show their name alone",
       {{masked, "R\xF8nne", "", "", "", ""},
        {{"I2", "Ann", "", "Kj\xC3\xA6r", "F", "", ""}, "", "", "", "", ""}},
       {},
       true},
  };
  for (const auto& c : cases) {
    const std::string data = family_file(c.people);
    const test::ReadOutcome read = test::read(data);
    Writer page;
    write_linked_page(read.table, root(c.title), page);
    const std::string& text = page.str();
    EXPECT_EQ(text.starts_with("<!DOCTYPE html>\n<html>\n<head>\n" + std::string(kUtf8Declaration)),
              c.declared)
        << c.what;
    EXPECT_TRUE(text.starts_with("<!DOCTYPE html>\n<html>\n<head>\n")) << c.what;
    // Nowhere else.
    EXPECT_EQ(text.find("charset", 40), std::string::npos) << c.what;
  }
}

// A record's bytes valid as a whole do not make a text valid that begins inside a character, as
// one does behind a prefix that ends in a character's first byte.
TEST(LinkedPage, CharacterSetOfATextThatBeginsInsideACharacter) {
  for (const KvrLine f : {KvrLine::kSurname, KvrLine::kBirthPlace, KvrLine::kFather}) {
    auto first = test::field_lines({"I1", "Ann", "", "Kj\xC3\xA6r", "F", "", ""});
    auto second = test::field_lines({"I2", "Ann", "", "Berg", "F", "1900", ""});
    std::string& line = second[static_cast<std::size_t>(f)];
    line = line.substr(0, 3) + "\xC3\xB8rn";
    const std::string data = test::block(first) + test::block(second) + "EOF\n";
    const test::ReadOutcome read = test::read(data);
    Writer page;
    write_linked_page(read.table, root(), page);
    EXPECT_EQ(page.str().find("<meta charset"), std::string::npos) << format(f).name;
  }
}

// The page's language is the collation locale's: none for the root collation.
TEST(LinkedPage, LanguageOfTheCollationLocale) {
  const struct {
    const char* locale;
    const char* lang;
  } cases[] = {{"", ""},        {"nb_NO", "nb"},   {"de", "de"},       {"fr_FR", "fr"},
               {"sv_SE", "sv"}, {"EN_us", "en"},   {"x", ""},          {"ab1_CD", ""},
               {"C", ""},       {"tlh_XX", "tlh"}, {"\xC3\xA6_NO", ""}};
  for (const auto& c : cases) EXPECT_EQ(page_language(c.locale), c.lang) << c.locale;
  const std::string data = test::data_file(test::kFamily);
  const test::ReadOutcome read = test::read(data);
  for (const auto& c : {std::pair{"nb_NO", "<!DOCTYPE html>\n<html lang=\"nb\">\n<head>\n"},
                        std::pair{"", "<!DOCTYPE html>\n<html>\n<head>\n"}}) {
    PageOptions options;
    options.locale = c.first;
    Writer page;
    write_linked_page(read.table, options, page);
    EXPECT_TRUE(page.str().starts_with(c.second)) << c.first;
  }
}

// The letter bar's links say where they go: the letters, the surnames before the first letter
// and in other scripts, and the people without a surname.
TEST(LinkedPage, LetterBarSaysWhereEachLinkGoes) {
  std::vector<test::Person> people;
  for (const char* surname : {"Berg", "\xCE\xA0\xCE\xB1\xCF\x80\xCE\xAC\xCF\x82", "123", ""}) {
    people.push_back({"I" + std::to_string(people.size() + 1), "Ann", "", surname, "F", "", ""});
  }
  const std::string data = test::data_file(people);
  const test::ReadOutcome read = test::read(data);
  Writer page;
  write_linked_page(read.table, root(), page);
  const std::string& text = page.str();
  const std::string bar =
      text.substr(text.find("<nav>\n<p>"), text.find("</p>") - text.find("<nav>"));
  EXPECT_EQ(bar,
            "<nav>\n<p><a href=\"#index-0\">Before A</a>\n<a href=\"#index-2\">B</a>\n"
            "<a href=\"#index-27\">Other scripts</a>\n<a href=\"#index-none\">No surname</a>\n");
  // No two links of the bar say the same.
  std::set<std::string> texts;
  for (std::size_t at = bar.find("\">"); at != std::string::npos; at = bar.find("\">", at + 1)) {
    EXPECT_TRUE(texts.insert(bar.substr(at + 2, bar.find("</a>", at) - at - 2)).second) << bar;
  }
}

TEST(LinkedPage, AnchorsAreIdentifiersOfSafeCharactersOnly) {
  const struct {
    const char* id;
    bool usable;
  } cases[] = {{"I7", true},     {"F12.a-b_c", true}, {"", false},        {"I 7", false},
               {"I\"7", false},  {"I<7", false},      {"I&amp;7", false}, {"\xC3\x98", false},
               {"index", false}, {"index-3", false},  {"indexer", false}, {"Index", true},
               {"@I7@", false},  {"I#7", false}};
  for (const auto& c : cases) EXPECT_EQ(usable_as_anchor(c.id), c.usable) << c.id;
}

TEST(LinkedPage, ClassicPageTakesTheTitleEscaped) {
  const std::string data = test::data_file(test::kFamily);
  PageOptions options;
  options.title = "A & B";
  const std::string titled = run_in_memory(data, "p.html", page_styles().front(), options).page;
  std::string expected = run_in_memory(data, "p.html").page;
  const std::string plain = "<title>Genealogy Listing</title>";
  ASSERT_NE(expected.find(plain), std::string::npos);
  expected.replace(expected.find(plain), plain.size(), "<title>A &amp; B</title>");
  EXPECT_EQ(titled, expected);
}

// A record for the section's cases: these names, a sex, and these lines' texts.
std::string section_record(const std::string& id, const std::string& first, const std::string& sur,
                           const std::vector<std::pair<KvrLine, std::string>>& texts = {}) {
  std::array<std::string, kKvrLineCount> lines =
      test::field_lines({id, first, "", sur, "", "", ""});
  for (const auto& [line, text] : texts) lines[static_cast<std::size_t>(line)] += text;
  return test::block(lines);
}

// Martin with two wives, each with a marriage and children, whose children's parents only the
// section names; a person block with nickname, suffix and burial date.
const std::string kTwoWives =
    section_record("I1", "Martin", "Warner",
                   {{KvrLine::kBurialPlace, "Oak Hill"},
                    {KvrLine::kBurialNote, "By the church"},
                    {KvrLine::kOccupation, "Farmer"}}) +
    section_record("I2", "Anna", "Bell") + section_record("I3", "Rose", "Dale") +
    section_record("I4", "Tom", "Warner") + section_record("I5", "Sue", "Warner") +
    section_record("I6", "Ned", "Warner") +
    "EOF\nFAM\nHU: I1\nWI: I2\nMD: 1 MAY 1850\nMP: Ribe\nCH: I4\nCH: I5\nEND\n"
    "FAM\nHU: I1\nWI: I3\nMD: 1860\nDV: 1870\nCH: I6\nCH: I99\nEND\n"
    "PER\nID: I1\nNS: Sr\nNI: Marty\nBU: 3 JUN 1900\nEND\n";

// The entry of anchor `id` on `page`, from its start to its end.
std::string entry_of(const std::string& page, const std::string& id) {
  const std::size_t at = page.find("<p id=\"" + id + "\">");
  if (at == std::string::npos) return "(none)";
  return page.substr(at, page.find("</p>\n", at) + 5 - at);
}

// What the linked page writes of `data`, with its section read, and the section's warnings.
std::pair<std::string, std::string> linked_with_section(const std::string& data) {
  const test::ReadOutcome read = test::read(data);
  const std::size_t eod = data.find("\nEOF\n");
  const std::string_view section =
      eod == std::string::npos ? std::string_view{} : std::string_view(data).substr(eod + 5);
  std::uint64_t line = 1;
  for (std::size_t i = 0; i < eod + 5 && eod != std::string::npos; ++i) line += data[i] == '\n';
  std::string warnings;
  Diagnostics diag("genlist", &warnings);
  Writer page;
  write_linked_page(read.table, root(), page, 0, {section, line, &diag});
  return {page.str(), warnings};
}

TEST(LinkedPage, EntriesShowTheSection) {
  std::string many_children = section_record("I1", "Per", "Berg") + "EOF\nFAM\nHU: I1\n";
  std::string many_records;
  for (int k = 2; k <= 21; ++k) {
    many_records += section_record("I" + std::to_string(k), "C" + std::to_string(k), "Berg");
    many_children += "CH: I" + std::to_string(k) + "\n";
  }
  many_children = section_record("I1", "Per", "Berg") + many_records +
                  many_children.substr(many_children.find("EOF\n")) + "END\n";
  // A father whose families and children are as many as an entry looks through for siblings:
  // all of them are seen, so there are no more.
  std::string at_the_bound =
      section_record("I1", "Per", "Berg") + section_record("I2", "Ada", "Berg") +
      section_record("I3", "Bo", "Berg") + "EOF\nFAM\nHU: I1\nCH: I2\nCH: I3\nEND\n";
  for (int k = 0; k < 61; ++k) at_the_bound += "FAM\nHU: I1\nEND\n";
  struct Case {
    std::string what, data, id, entry;
  };
  const std::vector<Case> cases = {
      {"two wives, each with marriage and children, and the person block", kTwoWives, "I1",
       "<p id=\"I1\"><b>Martin \"Marty\" Warner Sr</b>\n"
       "<br>Buried 3 JUN 1900 in Oak Hill\n<br>Burial note: By the church\n"
       "<br>Occupation: Farmer\n"
       "<br>Spouse: <a href=\"#I2\">Anna Bell</a>, married 1 MAY 1850 in Ribe\n"
       "<br>Children: <a href=\"#I4\">Tom Warner</a>, <a href=\"#I5\">Sue Warner</a>\n"
       "<br>Spouse: <a href=\"#I3\">Rose Dale</a>, married 1860, divorced 1870\n"
       "<br>Children: <a href=\"#I6\">Ned Warner</a>\n</p>\n"},
      {"a wife sees her own family only", kTwoWives, "I3",
       "<p id=\"I3\"><b>Rose Dale</b>\n"
       "<br>Spouse: <a href=\"#I1\">Martin Warner</a>, married 1860, divorced 1870\n"
       "<br>Children: <a href=\"#I6\">Ned Warner</a>\n</p>\n"},
      {"parents from the section, and half-siblings", kTwoWives, "I6",
       "<p id=\"I6\"><b>Ned Warner</b>\n<br>Father: <a href=\"#I1\">Martin Warner</a>\n"
       "<br>Mother: <a href=\"#I3\">Rose Dale</a>\n"
       "<br>Siblings: <a href=\"#I4\">Tom Warner</a>, <a href=\"#I5\">Sue Warner</a>\n</p>\n"},
      {"missing parts left out: no marriage, a divorce without date, a suffix alone",
       section_record("I1", "Lewis", "Garner") + section_record("I2", "Ida", "Lee") +
           "EOF\nFAM\nHU: I1\nWI: I2\nDV:\nEND\nFAM\nHU: I1\nEND\nPER\nID: I1\nNS: Sr\nEND\n",
       "I1",
       "<p id=\"I1\"><b>Lewis Garner Sr</b>\n"
       "<br>Spouse: <a href=\"#I2\">Ida Lee</a>, divorced\n</p>\n"},
      {"an unknown husband: the marriage without a spouse",
       section_record("I2", "Ida", "Lee") + "EOF\nFAM\nHU: I98\nWI: I2\nMD: 1850\nEND\n", "I2",
       "<p id=\"I2\"><b>Ida Lee</b>\n<br>Spouse unknown, married 1850\n</p>\n"},
      {"the masked show their name only",
       section_record("I1", "Living", "Berg") + section_record("I2", "Ida", "Lee") +
           "EOF\nFAM\nHU: I1\nWI: I2\nMD: 1850\nEND\nPER\nID: I1\nNI: Bob\nBU: 1900\nEND\n",
       "I1", "<p id=\"I1\">Living Berg</p>\n"},
      {"siblings up to the bound, the rest left to the parent", many_children, "I2",
       "<p id=\"I2\"><b>C2 Berg</b>\n<br>Father: <a href=\"#I1\">Per Berg</a>\n"
       "<br>Siblings: <a href=\"#I3\">C3 Berg</a>, <a href=\"#I4\">C4 Berg</a>, "
       "<a href=\"#I5\">C5 Berg</a>, <a href=\"#I6\">C6 Berg</a>, <a href=\"#I7\">C7 Berg</a>, "
       "<a href=\"#I8\">C8 Berg</a>, <a href=\"#I9\">C9 Berg</a>, <a href=\"#I10\">C10 Berg</a>, "
       "<a href=\"#I11\">C11 Berg</a>, <a href=\"#I12\">C12 Berg</a>, "
       "<a href=\"#I13\">C13 Berg</a>, <a href=\"#I14\">C14 Berg</a> and more: see the children "
       "of <a href=\"#I1\">Per Berg</a>\n</p>\n"},
      {"siblings among as many families and children as are looked through", at_the_bound, "I2",
       "<p id=\"I2\"><b>Ada Berg</b>\n<br>Father: <a href=\"#I1\">Per Berg</a>\n"
       "<br>Siblings: <a href=\"#I3\">Bo Berg</a>\n</p>\n"},
      {"a person named twice in a family, and their own parent",
       section_record("I1", "Ola", "Berg") + "EOF\nFAM\nHU: I1\nWI: I1\nCH: I1\nMD: 1850\nEND\n",
       "I1", "<p id=\"I1\"><b>Ola Berg</b>\n<br>Spouse unknown, married 1850\n</p>\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry_of(linked_with_section(c.data).first, c.id), c.entry) << c.what;
  }
  const auto [page, warnings] = linked_with_section(kTwoWives);
  EXPECT_EQ(warnings,
            "genlist: idata.kvr:148: no record has the identifier \"I99\"; the section's lines "
            "naming it are left out\n");
}

TEST(LinkedPage, SectionTextsCountForTheCharset) {
  // A nickname beyond ASCII declares the page UTF-8; a masked person's, which is not shown, not.
  const std::string shown =
      section_record("I1", "Ola", "Berg") + "EOF\nPER\nID: I1\nNI: \xC3\x98li\nEND\n";
  const std::string masked =
      section_record("I1", "Living", "Berg") + "EOF\nPER\nID: I1\nNI: \xC3\x98li\nEND\n";
  const std::string bad =
      section_record("I1", "Ola", "Berg") +
      "EOF\nFAM\nHU: I1\nMP: \xC3\x98se\xFF\nEND\nPER\nID: I1\nNI: \xC3\x98li\nEND\n";
  EXPECT_NE(linked_with_section(shown).first.find(kUtf8Declaration), std::string::npos);
  EXPECT_EQ(linked_with_section(masked).first.find(kUtf8Declaration), std::string::npos);
  EXPECT_EQ(linked_with_section(bad).first.find(kUtf8Declaration), std::string::npos);
}

TEST(LinkedPage, BlankLinesAfterTheEndAreNoSection) {
  // A hand-written file may end in blank lines: the page and its warnings are as without them,
  // while with a line of text there each line is warned about.
  const std::string records = section_record("I1", "Ola", "Berg");
  const auto plain = linked_with_section(records + "EOF\n");
  EXPECT_EQ(linked_with_section(records + "EOF\n\n \r\n\t\n"), plain);
  EXPECT_EQ(plain.second, "");
  EXPECT_EQ(linked_with_section(records + "EOF\n\nmore\n").second,
            "genlist: idata.kvr:24: \"\" is not the start line of a block (FAM or PER); the "
            "line is ignored\n"
            "genlist: idata.kvr:25: \"more\" is not the start line of a block (FAM or PER); the "
            "line is ignored\n");
}

}  // namespace
}  // namespace genlist
