// The locale collation follows, and the text names are compared as.
#include "genlist/collation.h"

#include <gtest/gtest.h>

#include "genlist/html_text.h"

namespace genlist {
namespace {

// Tests values computed from literals: the locale chosen from three settings, the locale a
// Collation reports, and the text decode_html_text makes of HTML bytes. The first and last tests
// run over tables of cases, the other compares objects directly. No state passes between them.
TEST(Collation, LocaleAsSortPicksIt) {
  const struct {
    const char *lc_all, *lc_collate, *lang, *locale;
  } cases[] = {
      {nullptr, nullptr, nullptr, ""},
      {"nb_NO.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "nb_NO"},
      {"", "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"},
      {nullptr, "", "fr_FR.UTF-8", "fr_FR"},
      {"C", "de_DE.UTF-8", nullptr, ""},
      {"POSIX", nullptr, nullptr, ""},
      {"C.UTF-8", nullptr, nullptr, ""},
      {nullptr, nullptr, "de_DE@euro", "de_DE"},
      {nullptr, nullptr, "sv_SE.ISO-8859-1", "sv_SE"},
  };
  for (const auto& c : cases) {
    // A null setting is printed as a dash, since streaming a null char pointer is undefined
    // behaviour.
    EXPECT_EQ(collation_locale(c.lc_all, c.lc_collate, c.lang), c.locale)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_collate ? c.lc_collate : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

TEST(Collation, UnknownLocaleIsTheRootCollation) {
  EXPECT_EQ(Collation("xx_QQ").locale(), "");
  EXPECT_EQ(Collation("nb_NO").locale(), "nb_NO");
  const Collation root("");
  const Collation unknown("xx_QQ");
  // Equal keys show that the unknown name falls back in how it orders text too, not just in what
  // locale() reports.
  EXPECT_EQ(root.sort_key(U"\u00D8stby"), unknown.sort_key(U"\u00D8stby"));
}

TEST(HtmlText, DecodesWhatAReaderSees) {
  const struct {
    const char* html;
    bool utf8;
    std::u32string text;
  } cases[] = {
      {"Kj\xC3\xA6r", true, U"Kj\u00E6r"},
      {"Kj\xE6r", false, U"Kj\u00E6r"},
      {"Kj\xE6r", true, U"Kj\uFFFDr"},
      {"Kj\xC3", true, U"Kj\uFFFD"},
      {"Kj&aelig;r &amp; S&oslash;n", true, U"Kj\u00E6r & S\u00F8n"},
      {"&#216;&#xe5;&#XE5;", false, U"\u00D8\u00E5\u00E5"},
      {"&lt;b&gt;&quot;", true, U"<b>\""},
      {"A & B &unknown; &#; &#xZZ;", true, U"A & B &unknown; &#; &#xZZ;"},
      {"&#0;&#xD800;&#1114112;", true, U"\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x9F\x98\x80\xE0\x80\xAF", true, U"\U0001F600\uFFFD\uFFFD\uFFFD"},
  };
  // The number of replacement characters matters: a cut C3 gives one, while E0 80 AF gives three,
  // one for each byte.
  for (const auto& c : cases) EXPECT_EQ(decode_html_text(c.html, c.utf8), c.text) << c.html;
}

}  // namespace
}  // namespace genlist
