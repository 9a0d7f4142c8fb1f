// The verdict on a page's texts: the rule on each text, and texts joined by ASCII bytes, as the
// classic page's entries hold them, judged as the texts one by one.
#include "genlist/page_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/writer.h"
#include "genlist/classic_entry.h"
#include "genlist/record_table.h"
#include "support/test_util.h"

namespace genlist {
namespace {

// Texts one by one: the page is UTF-8 once one text goes beyond ASCII and all are valid, a
// character cut short at a text's end counting as valid; one text that is not UTF-8 settles it.
TEST(PageCharset, TextsOneByOne) {
  const struct {
    std::vector<std::string> texts;
    bool utf8, settled;
  } cases[] = {
      {{}, false, false},
      {{"Anna", "Berg"}, false, false},
      {{"Anna", "Kj\xC3\xA6r"}, true, false},
      {{"Kj\xC3"}, true, false},
      {{"Kj\xC3 r"}, false, true},
      {{"Kj\xC3\xA6r", "S\xF8ren"}, false, true},
      {{"S\xF8ren", "Kj\xC3\xA6r"}, false, true},
      {{"\xE2\x82\xAC", "1900", ""}, true, false},
  };
  for (const auto& c : cases) {
    PageCharset charset;
    for (const std::string& t : c.texts) charset.add(t);
    EXPECT_EQ(charset.is_utf8(), c.utf8) << c.texts.size();
    EXPECT_EQ(charset.settled(), c.settled) << c.texts.size();
  }
}

// Entries of many records judged as one text, as the listing judges each batch of its page:
// the same answer as the records one by one, or no answer where only they can give it.
TEST(PageCharset, JoinedTextsAsTheRecordsOneByOne) {
  struct Case {
    const char* name;
    std::vector<test::Person> people;
    bool joined_tells;  // add_joined() answers for the records judged before
  };
  const test::Person ascii{"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", "2 FEB 1980"};
  const test::Person utf8{"I2", "S\xC3\xB8ren", "", "Kj\xC3\xA6r", "M", "", "3 MAR 1990"};
  const Case cases[] = {
      {"ASCII", {ascii, ascii}, true},
      {"UTF-8", {ascii, utf8, ascii}, true},
      {"three- and four-byte characters",
       {utf8, {"I3", "\xE2\x82\xAC", "\xF0\x9F\x8C\xB3", "B", "M", "", ""}},
       true},
      {"Latin-1", {utf8, {"I3", "S\xF8ren", "", "B", "M", "", ""}}, false},
      {"an overlong pair", {utf8, {"I3", "\xC0\xAF", "", "B", "M", "", ""}}, false},
      {"a character cut at the end of a name",
       {utf8, {"I3", "Kj\xC3", "", "B", "M", "", ""}},
       false},
      {"a character cut at the end of a date",
       {{"I3", "A", "", "B", "M", "", "1 \xE2\x82"}},
       false},
      {"Latin-1 after the identifier's blank, not shown",
       {utf8, {"I3 (adopt\xE9)", "A", "", "B", "M", "", ""}},
       true},
  };
  for (const Case& c : cases) {
    const std::string data = test::data_file(c.people);
    const RecordTable table = test::read(data).table;
    for (const bool utf8_before : {false, true}) {
      PageCharset one_by_one, joined;
      if (utf8_before) {
        // The answer already UTF-8, so that only the texts' validity is looked at.
        one_by_one.add("S\xC3\xB8ren");
        joined.add("S\xC3\xB8ren");
      }
      std::string entries;
      for (std::size_t n = 0; n < table.size(); ++n) {
        const RecordLines r = table.lines(n);
        for (const KvrLine f : kClassicTexts) one_by_one.add(r.shown(f));
        std::string entry(kClassicEntryRoom, '\0');
        const std::string_view sex = r.shown(KvrLine::kSex);
        const char* end = put_classic_entry(
            entry.data(), [&r](KvrLine f) { return r.shown(f); }, sex.empty() ? '\0' : sex[0],
            [](char* to, std::string_view t) { return Writer::copy(to, t); });
        entries.append(entry.data(), static_cast<std::size_t>(end - entry.data()));
      }
      const bool told = joined.add_joined(entries);
      // A text cut short counts as UTF-8 by the rule, so the answer stays the records' to give.
      EXPECT_EQ(told, c.joined_tells) << c.name << " " << utf8_before;
      if (told) {
        EXPECT_EQ(joined.is_utf8(), one_by_one.is_utf8()) << c.name << " " << utf8_before;
        EXPECT_EQ(joined.settled(), one_by_one.settled()) << c.name << " " << utf8_before;
      } else {
        EXPECT_EQ(joined.is_utf8(), utf8_before) << c.name << " takes nothing";
        EXPECT_FALSE(joined.settled()) << c.name << " takes nothing";
      }
    }
  }
}

}  // namespace
}  // namespace genlist
