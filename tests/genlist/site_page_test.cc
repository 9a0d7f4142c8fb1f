// The site: its pages and their names, the parts a surname is split into by people and by size,
// the letters' pages of a long index, the index's counts and spans of years, names of files from
// hostile surnames, and every link resolved with each person once.
#include "genlist/site_page.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/kvr_format.h"
#include "genlist/linked_page.h"
#include "genlist/page_styles.h"
#include "genlist/run.h"
#include "genlist/site_names.h"
#include "support/site_crawl.h"
#include "support/test_util.h"

namespace genlist {
namespace {

struct Entry {
  test::Person who;
  std::string father, mother, spouse;
};

std::string family_file(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& e : entries) {
    std::array<std::string, kKvrLineCount> lines = test::field_lines(e.who);
    lines[static_cast<std::size_t>(KvrLine::kFather)] += e.father;
    lines[static_cast<std::size_t>(KvrLine::kMother)] += e.mother;
    lines[static_cast<std::size_t>(KvrLine::kSpouse)] += e.spouse;
    out += test::block(lines);
  }
  return out + "EOF\n";
}

PageOptions root(std::optional<std::string> locale = "") {
  PageOptions o;
  o.locale = std::move(locale);
  return o;
}

struct Site {
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> copies;
  std::string diagnostics;
  bool written = false;
  std::size_t people = 0;
};

Site site_of(const std::string& data, const SiteLimits& limits = {},
             const PageOptions& options = root()) {
  const test::ReadOutcome read = test::read(data);
  SiteInMemory out;
  Site site;
  Diagnostics diag("genlist", &site.diagnostics);
  site.written = write_site(read.table, options, out, diag, {}, limits);
  site.files = out.files();
  site.copies = out.copies();
  site.people = read.table.size();
  return site;
}

// The site's promises: every link resolved, each person once, no page over the limit but one of
// a single entry or surname, at most limits.people entries a page.
void expect_whole(const Site& site, const SiteLimits& limits, const std::string& what) {
  EXPECT_TRUE(site.written) << what << site.diagnostics;
  const test::SiteCrawl crawl = test::crawl_site(site.files, site.copies);
  for (const std::string& f : crawl.faults) ADD_FAILURE() << what << ": " << f;
  for (const auto& [name, bytes] : site.files) {
    EXPECT_EQ(bytes.find("<script"), std::string::npos) << what << " " << name;
  }
  EXPECT_EQ(crawl.entries, site.people) << what;
  EXPECT_EQ(crawl.entry_page.size(), site.people) << what;
  for (const auto& [name, bytes] : site.files) {
    const std::size_t entries = test::count_of(bytes, "<p id=");
    EXPECT_LE(entries, limits.people) << what << " " << name;
    // Only a page of one entry or one surname may pass the limit.
    if (entries + test::count_of(bytes, "<li>") > 1) {
      EXPECT_LE(bytes.size(), limits.bytes) << what << " " << name;
    }
    // The index's pages, which a browser lays out whole, stay within their own limit.
    if (name == "index.html" || name.starts_with("letter-")) {
      EXPECT_LE(bytes.size(), std::min(limits.bytes, limits.index_bytes)) << what << " " << name;
    }
  }
  EXPECT_EQ(site.copies.size(), 2u) << what;
  EXPECT_TRUE(site.copies.count("male.gif") && site.copies.count("female.gif")) << what;
  EXPECT_TRUE(site.files.count("style.css")) << what;
}

// The entries of a page with the files' names left out of their links, in page order.
std::string entries_of(const std::string& page) {
  std::string out;
  const std::size_t main = page.find("<main>\n");
  const std::size_t end = page.find("</main>");
  if (main == std::string::npos || end == std::string::npos) return out;
  for (std::size_t at = page.find("<p id=", main); at != std::string::npos && at < end;) {
    const std::size_t close = page.find("</p>\n", at) + 5;
    out += page.substr(at, close - at);
    at = page.find("<p id=", close);
  }
  std::string plain;
  for (std::size_t i = 0; i < out.size();) {
    if (out.compare(i, 9, "<a href=\"") == 0) {
      const std::size_t hash = out.find('#', i);
      plain += "<a href=\"";
      i = hash;
    } else {
      plain += out[i++];
    }
  }
  return plain;
}

// Berg with a masked person whose dates are not shown, Dahl with a death alone, and a person
// without a surname; links across the pages.
const std::vector<Entry> kFamily = {
    {{"I1", "Per", "Nils", "Berg", "M", "1 JAN 1900", "ABT 1980"}, "", "", "I2"},
    {{"I2", "Kari", "", "Berg", "F", "", ""}, "", "", "I1"},
    {{"I3", "Ola", "", "Berg", "M", "BET 1930 AND 1931", ""}, "I1", "I2", ""},
    {{"I4", "Anne", "", "Dahl", "F", "", "1999"}, "", "I2", ""},
    {{"I5", "Living", "", "Berg", "M", "1700", "2100"}, "I1", "I2", ""},
    {{"I6", "Tor", "", "", "M", "", ""}, "", "I4", ""},
};

TEST(SitePage, SmallFamily) {
  const std::string data = family_file(kFamily);
  const Site site = site_of(data);
  expect_whole(site, {}, "family");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : site.files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"berg.html", "dahl.html", "index.html",
                                             "no-surname.html", "style.css"}));
  const std::string& index = site.files.at("index.html");
  EXPECT_NE(index.find("<title>Genealogy Listing</title>"), std::string::npos);
  // The masked person counts, but shows no dates.
  EXPECT_NE(index.find("<li><a href=\"berg.html\">Berg</a> (4, 1900&ndash;1980)</li>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("<li><a href=\"dahl.html\">Dahl</a> (1, 1999)</li>"), std::string::npos);
  EXPECT_NE(index.find("<h2 id=\"none\">No surname</h2>\n<ul>\n<li><a "
                       "href=\"no-surname.html\">No surname</a> (1)</li>"),
            std::string::npos);
  EXPECT_NE(index.find("<a href=\"index.html#none\">No surname</a>"), std::string::npos);
  EXPECT_EQ(index.find("<meta charset"), std::string::npos);
  // Links across pages name the page of their target.
  EXPECT_NE(site.files.at("dahl.html").find("<br>Mother: <a href=\"berg.html#I2\">Kari Berg</a>"),
            std::string::npos);
  EXPECT_NE(site.files.at("no-surname.html").find("<a href=\"dahl.html#I4\">Anne Dahl</a>"),
            std::string::npos);
  EXPECT_NE(site.files.at("berg.html").find("<title>Berg - Genealogy Listing</title>"),
            std::string::npos);
  EXPECT_NE(site.files.at("berg.html").find("<link rel=\"stylesheet\" href=\"style.css\">"),
            std::string::npos);
  // The linked page's entries, in its order, but for the files their links name.
  Writer linked;
  write_linked_page(test::read(data).table, root(), linked);
  EXPECT_EQ(entries_of(site.files.at("berg.html")) + entries_of(site.files.at("dahl.html")) +
                entries_of(site.files.at("no-surname.html")),
            entries_of(linked.str()));
}

TEST(SitePage, LanguageCharsetAndTitleOnEveryPage) {
  std::vector<Entry> family = kFamily;
  family[0].who.sur = "Kj\xC3\xA6r";
  PageOptions options = root("nb_NO");
  options.title = "Berg & <Kj\xC3\xA6r>";
  const Site site = site_of(family_file(family), {}, options);
  expect_whole(site, {}, "nb");
  for (const auto& [name, bytes] : site.files) {
    if (!name.ends_with(".html")) continue;
    EXPECT_TRUE(
        bytes.starts_with("<!DOCTYPE html>\n<html lang=\"nb\">\n<head>\n<meta "
                          "charset=\"utf-8\">\n<meta name=\"viewport\""))
        << name;
    EXPECT_NE(bytes.find("Berg &amp; &lt;Kj\xC3\xA6r&gt;</title>"), std::string::npos) << name;
  }
  EXPECT_TRUE(site.files.count("kjaer.html"));
}

// 2,500 people of one surname: parts of 1,000, each linking to the ones before and after.
TEST(SitePage, PartsOfAThousand) {
  std::vector<Entry> people;
  for (int i = 0; i < 2500; ++i) {
    const std::string id = "I" + std::to_string(i);
    people.push_back({{id, "Per" + std::to_string(i), "", "Berg", "M", "", ""},
                      i > 0 ? "I" + std::to_string(i - 1) : "",
                      "",
                      ""});
  }
  people.push_back({{"X", "Eva", "", "Aas", "F", "", ""}, "I2499", "", ""});
  const std::string data = family_file(people);
  const SiteLimits limits;
  const Site site = site_of(data, limits);
  expect_whole(site, limits, "2500");
  const std::string* parts[] = {&site.files.at("berg.html"), &site.files.at("berg--2.html"),
                                &site.files.at("berg--3.html")};
  EXPECT_FALSE(site.files.count("berg--4.html"));
  const test::SiteCrawl crawl = test::crawl_site(site.files, site.copies);
  std::map<std::string, std::size_t> per_page;
  for (const auto& [id, page] : crawl.entry_page) ++per_page[page];
  EXPECT_EQ(per_page["berg.html"], 1000u);
  EXPECT_EQ(per_page["berg--2.html"], 1000u);
  EXPECT_EQ(per_page["berg--3.html"], 500u);
  EXPECT_EQ(parts[0]->find("rel=\"prev\""), std::string::npos);
  EXPECT_NE(parts[0]->find("Part 1 of 3: <a href=\"berg--2.html\" rel=\"next\">Next</a>"),
            std::string::npos);
  EXPECT_NE(parts[1]->find("Part 2 of 3: <a href=\"berg.html\" rel=\"prev\">Previous</a> <a "
                           "href=\"berg--3.html\" rel=\"next\">Next</a>"),
            std::string::npos);
  EXPECT_NE(parts[2]->find("<a href=\"berg--2.html\" rel=\"prev\">"), std::string::npos);
  EXPECT_EQ(parts[2]->find("rel=\"next\""), std::string::npos);
  EXPECT_NE(parts[1]->find("<title>Berg (2 of 3) - Genealogy Listing</title>"), std::string::npos);
  EXPECT_NE(
      site.files.at("aas.html").find("<a href=\"" + crawl.entry_page.at("I2499") + "#I2499\">"),
      std::string::npos);
  // The index links to the first part and counts everyone.
  EXPECT_NE(site.files.at("index.html").find("<a href=\"berg.html\">Berg</a> (2500)"),
            std::string::npos);
  Writer linked;
  write_linked_page(test::read(data).table, root(), linked);
  EXPECT_EQ(entries_of(site.files.at("aas.html")) + entries_of(*parts[0]) + entries_of(*parts[1]) +
                entries_of(*parts[2]),
            entries_of(linked.str()));
}

// Families whose entries are mostly links, the names and anchors of their targets long: large
// families, half-siblings, parents of 25 children each, and a parent of 300 children, whose entry
// alone passes the smaller limits. At every limit the parts stay within it, so the bound each part
// is decided by holds.
TEST(SitePage, PartsWithinTheLimitOfBytes) {
  std::vector<Entry> people;
  const std::string longname(40, 'n');
  const auto add = [&](const std::string& id, const std::string& sur, const std::string& father,
                       const std::string& mother) {
    people.push_back({{id, longname + "\xC3\xA9", longname, sur, "F", "1 JAN 1850", "1900"},
                      father,
                      mother,
                      ""});
  };
  add("Fa", "Grand", "", "");
  add("Mo", "Grand", "", "");
  add("Mo2", "Other", "", "");
  for (int i = 0; i < 300; ++i) {
    add("C" + std::to_string(i) + std::string(8, 'x'), i % 3 == 0 ? "Berg" : "Dahl", "Fa",
        i % 2 == 0 ? "Mo" : "Mo2");
  }
  for (int i = 0; i < 200; ++i) {
    add("G" + std::to_string(i), "Berg", "C" + std::to_string(i % 7) + std::string(8, 'x'),
        "Mo" + std::to_string(i % 2 == 0 ? 2 : 0));
  }
  // Parents of many children together on a page, whose entries are their links.
  for (int p = 0; p < 40; ++p) {
    add("P" + std::to_string(p), "Parent", "", "");
    for (int k = 0; k < 25; ++k) {
      add("K" + std::to_string(p) + "x" + std::to_string(k), "Kid", "P" + std::to_string(p), "");
    }
  }
  const std::string data = family_file(people);
  for (const std::size_t bytes : std::initializer_list<std::size_t>{
           2000u, 3000u, 4500u, 7000u, 11000u, 20000u, 50000u, 200000u}) {
    const SiteLimits limits{1000, bytes};
    const Site site = site_of(data, limits);
    expect_whole(site, limits, std::to_string(bytes));
    if (bytes <= 20000) {
      EXPECT_GT(site.files.size(), 12u) << bytes;
    }
  }
  // The parent of 300 alone on a part of its own.
  const SiteLimits small{1000, 4500};
  const Site site = site_of(data, small);
  const test::SiteCrawl crawl = test::crawl_site(site.files, site.copies);
  const std::string& page = site.files.at(crawl.entry_page.at("Fa"));
  EXPECT_GT(page.size(), small.bytes);
  EXPECT_EQ(page.find("<p id="), page.rfind("<p id="));
}

// Many surnames under few letters: with a small limit, index.html sends each long letter to
// pages of its own, in parts, each within the limit; with the default limit all stay on it.
TEST(SitePage, LettersWithLongListsOnPagesOfTheirOwn) {
  std::vector<Entry> people;
  for (int i = 0; i < 1200; ++i) {
    const char letter = "ABC"[i % 3];
    people.push_back({{"I" + std::to_string(i), "Per", "",
                       std::string(1, letter) + "sur" + std::to_string(i), "M", "1800", ""},
                      "",
                      "",
                      ""});
  }
  people.push_back({{"Z", "Ola", "", "Zed", "M", "", ""}, "", "", ""});
  const std::string data = family_file(people);
  const SiteLimits limits{1000, 8192};
  const Site site = site_of(data, limits);
  expect_whole(site, limits, "letters");
  const std::string& index = site.files.at("index.html");
  for (const char* letter : {"a", "b", "c"}) {
    const std::string page = std::string("letter-") + letter + ".html";
    EXPECT_NE(index.find("<a href=\"" + page + "\">"), std::string::npos) << page;
    ASSERT_TRUE(site.files.count(page)) << page;
    EXPECT_TRUE(site.files.count(std::string("letter-") + letter + "--2.html")) << letter;
  }
  // A short letter stays on index.html.
  EXPECT_NE(index.find("<a href=\"index.html#letter-"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"zed.html\">Zed</a> (1)"), std::string::npos);
  EXPECT_FALSE(site.files.count("letter-z.html"));
  // Every surname is listed once among the index's pages, and its page goes back to it.
  std::size_t listed = 0;
  for (const auto& [name, bytes] : site.files) {
    if (!name.starts_with("letter-") && name != "index.html") continue;
    for (std::size_t at = bytes.find("<li>"); at != std::string::npos;
         at = bytes.find("<li>", at + 1)) {
      ++listed;
    }
  }
  EXPECT_EQ(listed, 1201u);
  EXPECT_NE(site.files.at("asur0.html").find("&rsaquo; <a href=\"letter-a.html\">A</a>"),
            std::string::npos);
  // Pages of entries may be larger than the index's.
  const SiteLimits index_only{1000, std::size_t{1} << 20, 8192};
  const Site paged = site_of(data, index_only);
  expect_whole(paged, index_only, "index limit");
  EXPECT_TRUE(paged.files.count("letter-a--2.html"));
  const Site roomy = site_of(data);
  expect_whole(roomy, {}, "roomy");
  for (const auto& [name, bytes] : roomy.files) EXPECT_FALSE(name.starts_with("letter-")) << name;
}

// Surnames that give the same name, or that are hostile as names of files: plain names told
// apart by a number, none of them the site's own files, the same on every run.
TEST(SitePage, NamesOfFilesFromHostileSurnames) {
  const std::vector<std::string> surnames = {
      "Berg",
      "B\xC3\xA9rg",
      "BERG",
      "&lt;script&gt;alert(1)&lt;/script&gt;",
      "..",
      "/",
      "a/../b",
      "index",
      "Style",
      "Letter B",
      "No surname",
      "--",
      std::string(49, 'z'),
      "\xE4\xB8\xAD\xE6\x96\x87",
      "&#47;&#46;&#46;",
      "Con",
      "Nul",
      "COM1",
  };
  std::vector<Entry> people;
  for (std::size_t i = 0; i < surnames.size(); ++i) {
    people.push_back({{"I" + std::to_string(i), "Per", "", surnames[i], "M", "", ""},
                      i > 0 ? "I" + std::to_string(i - 1) : "",
                      "",
                      ""});
  }
  people.push_back({{"N", "Tor", "", "", "M", "", ""}, "I3", "", ""});
  const std::string data = family_file(people);
  const Site site = site_of(data);
  expect_whole(site, {}, "hostile");
  // The index and style sheet are the site's own; each surname has a page of its own.
  EXPECT_NE(site.files.at("index.html").find("<h1>Genealogy Listing</h1>"), std::string::npos);
  EXPECT_TRUE(site.files.at("style.css").starts_with("body{"));
  EXPECT_EQ(site.files.size(), 2 + surnames.size() + 1);
  for (const char* name :
       {"berg.html", "berg-2.html", "berg-3.html", "page.html", "page-2.html", "no-surname.html",
        "no-surname-2.html", "letter-b-2.html", "con-2.html", "nul-2.html", "com1-2.html"}) {
    EXPECT_TRUE(site.files.count(name)) << name;
  }
  for (const auto& [name, bytes] : site.files) {
    EXPECT_LE(name.size(), kMostNameBase + 8) << name;
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
  }
  const Site again = site_of(data);
  EXPECT_EQ(again.files, site.files);
}

// A site no one has people in: its index, saying so.
TEST(SitePage, NoPeople) {
  const Site site = site_of("EOF\n");
  expect_whole(site, {}, "empty");
  EXPECT_NE(site.files.at("index.html").find("<p>No people.</p>"), std::string::npos);
  EXPECT_EQ(site.files.size(), 2u);
}

// Stops at the first file after an interruption: false, and nothing more written.
TEST(SitePage, StopsOnceInterrupted) {
  class Interrupted : public SiteInMemory {
   public:
    bool write_file(std::string_view name, std::string_view bytes, Diagnostics& diag) override {
      ++written;
      return SiteInMemory::write_file(name, bytes, diag);
    }
    bool interrupted() const override { return written >= 2; }
    std::size_t written = 0;
  };
  std::vector<Entry> people;
  for (int i = 0; i < 50; ++i) {
    people.push_back(
        {{"I" + std::to_string(i), "Per", "", "S" + std::to_string(i), "M", "", ""}, "", "", ""});
  }
  const std::string data = family_file(people);
  const test::ReadOutcome read = test::read(data);
  Interrupted out;
  std::string messages;
  Diagnostics diag("genlist", &messages);
  EXPECT_FALSE(write_site(read.table, root(), out, diag));
  EXPECT_EQ(out.written, 2u);
  EXPECT_EQ(out.files().size(), 2u);
}

// Through the run: the linked page's report, the site in the output's files.
TEST(SitePage, RunsAsTheLinkedPageDoes) {
  const std::string data = family_file(kFamily);
  const RunResult linked = run_in_memory(data, "p.html", *page_style_of("--linked"), root());
  const RunResult site = run_in_memory(data, "dir", *page_style_of("--site"), root());
  EXPECT_EQ(site.status, 0) << site.diagnostics;
  EXPECT_EQ(site.console, "dir" + linked.console.substr(6));
  EXPECT_EQ(site.diagnostics, linked.diagnostics);
  EXPECT_EQ(site.page, "");
  EXPECT_EQ(site.files.size(), 5u);
  EXPECT_EQ(site.copies.size(), 2u);
}

}  // namespace
}  // namespace genlist
