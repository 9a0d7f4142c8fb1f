// The classic page's HTML: its header, footer and entries as the first program wrote them, and
// an entry the same whether its texts are copied exactly or 64 bytes at a time.
#include "genlist/classic_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "genlist/page_charset.h"

namespace genlist {
namespace {

// The texts of kClassicTexts, in its order, and the sex's first byte.
struct Texts {
  std::array<std::string, kClassicTexts.size()> text;
  char sex;
};

std::string entry(const Texts& t, bool wide) {
  // Room for the wide copies' 64 bytes behind the last text, and the texts with 64 readable
  // bytes each, as the data file holds them behind a record the quick test takes.
  std::string out(kClassicEntryRoom, '?');
  std::array<std::string, kClassicTexts.size()> padded;
  for (std::size_t k = 0; k < padded.size(); ++k) padded[k] = t.text[k] + std::string(64, '~');
  const auto text = [&](KvrLine f) {
    const auto k = static_cast<std::size_t>(
        std::find(kClassicTexts.begin(), kClassicTexts.end(), f) - kClassicTexts.begin());
    return std::string_view(padded.at(k).data(), t.text.at(k).size());
  };
  char* end = nullptr;
  if (wide) {
    end = put_classic_entry(out.data(), text, t.sex, [](char* to, std::string_view s) {
      std::memcpy(to, s.data(), 64);
      return to + s.size();
    });
  } else {
    end = put_classic_entry(out.data(), text, t.sex,
                            [](char* to, std::string_view s) { return Writer::copy(to, s); });
  }
  return out.substr(0, static_cast<std::size_t>(end - out.data()));
}

TEST(ClassicEntry, ThreeLinesAsTheFirstProgramWroteThem) {
  const std::string longest(49, 'z');
  const struct {
    Texts texts;
    std::string html;
  } cases[] = {
      {{{"I1", "Anna", "Maria", "Berg", "1 JAN 1900", "2 FEB 1980"}, 'F'},
       "Individual: I1 <br />\n<img src='female.gif' /> Anna Maria Berg (1 JAN 1900 - 2 FEB "
       "1980)<br />\n<br />\n"},
      {{{"I2", "Ole", "", "Berg", "", ""}, 'M'},
       "Individual: I2 <br />\n<img src='male.gif' /> Ole  Berg ( - )<br />\n<br />\n"},
      {{{"", "", "", "", "", ""}, '\n'}, "Individual:  <br />\n   ( - )<br />\n<br />\n"},
      {{{longest, longest, longest, longest, longest, longest}, 'F'},
       "Individual: " + longest + " <br />\n<img src='female.gif' /> " + longest + " " + longest +
           " " + longest + " (" + longest + " - " + longest + ")<br />\n<br />\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(entry(c.texts, false), c.html);
    EXPECT_EQ(entry(c.texts, true), c.html);
    EXPECT_LE(c.html.size() + 64, kClassicEntryRoom);
  }
}

TEST(ClassicEntry, HeaderAndFooter) {
  for (const bool utf8 : {false, true}) {
    Writer page;
    PageOptions options;
    put_classic_head(page, options, utf8);
    options.title = "A & <B>";
    put_classic_head(page, options, utf8);
    put_classic_foot(page);
    const std::string charset = utf8 ? std::string(kUtf8Declaration) : "";
    EXPECT_EQ(page.str(), "<html>\n" + charset +
                              "<body bgcolor=#FFFFFF>\n<title>Genealogy Listing</title>\n<html>\n" +
                              charset +
                              "<body bgcolor=#FFFFFF>\n<title>A &amp; &lt;B&gt;</title>\n"
                              "</body></html>");
    EXPECT_EQ(page.str().substr(kClassicCharsetAt, charset.size()), charset);
  }
}

}  // namespace
}  // namespace genlist
