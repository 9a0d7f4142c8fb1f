// Text that looks like markup, from a GEDCOM file through the real genlist-import and genlist to
// the page, read back by an HTML parser: the page holds no element or attribute the data brought
// in, and shows the data's own text, cut where a line's limit cuts it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_util.h"

namespace genlist::import {
namespace {

using test::Outcome;
using test::TempDir;

// tests/programs/markup.ged: every kind of shown value carries markup; the third person's values
// are cut at their line's limit (48 bytes as written) right where a character reference would
// be split.

struct Shown {
  std::string_view id, first, middle, sur, birth, death;
};

// What the page must show of each person, as text.
constexpr Shown kShown[] = {
    {"I1", "Ann", "<img src=x onerror=document.bgColor='red'>", "O'Neil & \"Co\"",
     "<svg onload=alert(1)>", "1 JAN 1900 & <b>"},
    {"I<2>", "Bob", "&amp; &lt;b&gt;", "Smith &#60;", "", ""},
    {"I&3", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa&",
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb",
     "ccccccccccccccccccccccccccccccccccccccccccc>",
     "dddddddddddddddddddddddddddddddddddddddddddd\"", ""},
};

// The elements and attributes genlist itself writes.
const std::set<std::string> kOwnElements = {"E html",
                                            "E body bgcolor=#FFFFFF",
                                            "E title",
                                            "E br",
                                            "E img src=male.gif",
                                            "E img src=female.gif",
                                            "E meta charset=utf-8"};

TEST(MarkupRoundTrip, ImportedTextIsShownAsTextAndRunsNothing) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is needed to parse the page";
  }
  TempDir dir;
  const std::string ged = test::read_file(GENLIST_SOURCE_DIR "/tests/programs/markup.ged");
  ASSERT_FALSE(ged.empty());
  test::write_file(dir / "family.ged", ged);
  const Outcome imported = test::run_shell(dir.path(), "'" GENLIST_IMPORT_BINARY "' family.ged");
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("; 4 values cut,"), std::string::npos) << imported.err;

  // Links are written as the identifiers they name.
  const std::string data = test::read_file(dir / "idata.kvr");
  EXPECT_NE(data.find("\nID: I&lt;2&gt;\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\nFA: I&lt;2&gt;\nMO: I1\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\nID: I&amp;3\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\nID: I1\n"), std::string::npos) << data;
  EXPECT_NE(data.find("\nGN: &lt;iframe src=javascript:alert(3)&gt;\nFA: \nMO: \nSP: I&lt;2&gt;\n"),
            std::string::npos)
      << data;
  EXPECT_NE(data.find("\nBP: &lt;script&gt;alert(2)&lt;/script&gt;\n"), std::string::npos);

  const Outcome published = test::run_genlist(dir.path(), {"family.html"});
  ASSERT_EQ(published.status, 0) << published.err;
  const Outcome parsed = test::run_shell(
      dir.path(), "python3 '" GENLIST_SOURCE_DIR "/tests/programs/page_elements.py' family.html");
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  const std::size_t text_at = parsed.out.find("TEXT\n");
  ASSERT_NE(text_at, std::string::npos) << parsed.out;

  std::istringstream elements(parsed.out.substr(0, text_at));
  std::vector<std::string> images;
  for (std::string line; std::getline(elements, line);) {
    EXPECT_EQ(kOwnElements.count(line), 1u) << "brought in by the data: " << line;
    if (line.starts_with("E img")) images.push_back(line);
  }
  EXPECT_EQ(images, (std::vector<std::string>{"E img src=female.gif", "E img src=male.gif",
                                              "E img src=male.gif"}));

  const std::string text = parsed.out.substr(text_at + 5);
  std::size_t at = 0;
  for (const Shown& s : kShown) {
    const std::string entry = "Individual: " + std::string(s.id) + " \n " + std::string(s.first) +
                              " " + std::string(s.middle) + " " + std::string(s.sur) + " (" +
                              std::string(s.birth) + " - " + std::string(s.death) + ")\n";
    const std::size_t found = text.find(entry, at);
    EXPECT_NE(found, std::string::npos) << "not shown in order: " << entry << "\nin:\n" << text;
    if (found != std::string::npos) at = found + entry.size();
  }
}

}  // namespace
}  // namespace genlist::import
