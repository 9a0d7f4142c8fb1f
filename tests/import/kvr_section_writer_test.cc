// The section's blocks as the importer writes them: clean HTML text within each line's room,
// read back by genlist as written.
#include "import/kvr_section_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "genlist/kvr_section.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

using namespace std::string_literals;

struct FamilyCase {
  const char* name;
  std::string husband, wife, date, place;
  bool divorced;
  std::string divorce;
  std::vector<std::string> children;
  std::string written;
  std::size_t cut, dropped;
};

// A family block has only the lines with something to say, a divorce date line whenever there
// was a divorce, and every value cleaned and fitted as a record's are.
TEST(KvrSectionWriter, WritesAFamilyBlock) {
  const std::string id48 = "I" + std::string(47, '1');
  const FamilyCase kCases[] = {
      {"whole",
       "I1",
       "I2",
       "3 MAY 1870",
       "Lille",
       false,
       "",
       {"I3", "I4"},
       "FAM\nHU: I1\nWI: I2\nMD: 3 MAY 1870\nMP: Lille\nCH: I3\nCH: I4\nEND\n",
       0,
       0},
      {"empty", "", "", "", "", false, "x", {"", " "}, "FAM\nEND\n", 0, 0},
      {"undated divorce", "", "I2", "", "", true, " \t", {}, "FAM\nWI: I2\nDV: \nEND\n", 0, 0},
      {"markup and control characters",
       " I<1> ",
       "I&2",
       "a\tb\nc",
       "<b>&amp;</b>\r",
       true,
       "1900\0"s,
       {"I\x7F"
        "3"},
       "FAM\nHU: I&lt;1&gt;\nWI: I&amp;2\nMD: a b c\nMP: &lt;b&gt;&amp;amp;&lt;/b&gt;\n"
       "DV: 1900\nCH: I 3\nEND\n",
       0,
       0},
      {"too long",
       id48,
       id48 + "1",
       std::string(48, 'd') + "e",
       std::string(86, 'p') + "&amp;",
       false,
       "",
       {id48 + "2", "I3"},
       "FAM\nHU: " + id48 + "\nMD: " + std::string(48, 'd') + "\nMP: " + std::string(86, 'p') +
           "\nCH: I3\nEND\n",
       2,
       2},
  };
  for (const FamilyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string_view> children(c.children.begin(), c.children.end());
    Writer out;
    std::string scratch;
    const BlockChanges changes = write_family_block(
        {c.husband, c.wife, c.date, c.place, c.divorced, c.divorce, children}, out, scratch);
    EXPECT_EQ(test::escape(out.str()), test::escape(c.written));
    EXPECT_EQ(changes.cut, c.cut);
    EXPECT_EQ(changes.dropped, c.dropped);
    EXPECT_FALSE(changes.id_dropped);
  }
}

// A person block needs its identifier: without one that fits, nothing is written.
TEST(KvrSectionWriter, WritesAPersonBlockOnlyWithItsIdentifier) {
  Writer out;
  std::string scratch;
  BlockChanges c = write_person_block({"I1", "Jr.", "", "9 JUN 1920"}, out, scratch);
  EXPECT_EQ(out.str(), "PER\nID: I1\nNS: Jr.\nBU: 9 JUN 1920\nEND\n");
  EXPECT_EQ(c.dropped + c.cut, 0U);

  out.clear();
  c = write_person_block({" \t", "Jr.", "", ""}, out, scratch);
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(c.id_dropped);

  c = write_person_block({"I" + std::string(49, '9'), "Jr.", "", ""}, out, scratch);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(c.id_dropped);
  EXPECT_EQ(c.dropped, 1U);
}

struct RoundTrip {
  const char* name;
  std::string value;  // each value of the blocks
  std::string text;   // what a text line reads back
  std::string id;     // what an identifier line reads back
};

// What the writer writes, genlist's reader reads back as written, silently: every text as its
// HTML, every identifier that fits, nothing more.
TEST(KvrSectionWriter, ReadsBackAsWritten) {
  const std::string e = "\xC3\xA9";  // é
  const RoundTrip kCases[] = {
      {"plain", "I12", "I12", "I12"},
      {"markup", "<i>R&D</i>", "&lt;i&gt;R&amp;D&lt;/i&gt;", "&lt;i&gt;R&amp;D&lt;/i&gt;"},
      {"accents", "J" + e + "r" + e + "me", "J" + e + "r" + e + "me", "J" + e + "r" + e + "me"},
      {"long accents", std::string(47, 'a') + e + e, std::string(47, 'a'), ""},
      {"long references", std::string(43, 'a') + "&&", std::string(43, 'a') + "&amp;", ""},
      {"empty", "", "", ""},
      {"blanks and controls", " \t\r\n ", "", ""},
      {"inner blank", "I1 x", "I1 x", "I1"},
  };
  for (const RoundTrip& c : kCases) {
    SCOPED_TRACE(c.name);
    Writer out;
    std::string scratch;
    const std::vector<std::string_view> children{c.value, "I9"};
    write_family_block({c.value, c.value, c.value, c.value, true, c.value, children}, out, scratch);
    write_person_block({"I9", c.value, c.value, c.value}, out, scratch);
    const std::string written = out.str();
    std::string messages;
    Diagnostics diag("genlist", &messages);
    const KvrSection s = read_kvr_section(written, 1, "idata.kvr", diag);
    EXPECT_EQ(messages, "") << test::escape(written);
    ASSERT_EQ(s.families.size(), 1U);
    ASSERT_EQ(s.people.size(), 1U);
    const SectionFamily& f = s.families[0];
    EXPECT_EQ(f.husband.text, c.id);
    EXPECT_EQ(f.wife.text, c.id);
    EXPECT_EQ(f.marriage_date, c.text);
    // The place has room for more.
    EXPECT_EQ(f.marriage_place, cut_value(clean_value(c.value, scratch), 88));
    EXPECT_TRUE(f.divorced);
    EXPECT_EQ(f.divorce_date, c.text);
    std::vector<std::string_view> read_children;
    for (const SectionId& child : s.children_of(f)) read_children.push_back(child.text);
    const std::vector<std::string_view> want_children =
        c.id.empty() ? std::vector<std::string_view>{"I9"}
                     : std::vector<std::string_view>{c.id, "I9"};
    EXPECT_EQ(read_children, want_children);
    const SectionPerson& p = s.people[0];
    EXPECT_EQ(p.id.text, "I9");
    EXPECT_EQ(p.name_suffix, c.text);
    EXPECT_EQ(p.nickname, c.text);
    EXPECT_EQ(p.burial_date, c.text);
  }
}

}  // namespace
}  // namespace genlist::import
