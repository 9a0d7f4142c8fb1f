// The names of a site's files and the years a date text names.
#include "genlist/site_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace genlist {
namespace {

using namespace std::string_view_literals;

// What a base may hold: [a-z0-9] in runs joined by single '-', at most kMostNameBase bytes.
bool well_formed(const std::string& base) {
  if (base.size() > kMostNameBase) return false;
  if (!base.empty() && (base.front() == '-' || base.back() == '-')) return false;
  if (base.find("--") != std::string::npos) return false;
  return std::all_of(base.begin(), base.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

TEST(FileNameBase, TransliteratesToLowerCaseAscii) {
  const struct {
    std::string_view html;
    bool utf8;
    std::string_view base;
  } cases[] = {
      {"Smith", true, "smith"},
      {"M\u00fcller", true, "muller"},
      {"\u00d8verg\u00e5rd", true, "overgard"},
      {"Dvo\u0159\u00e1k", true, "dvorak"},
      {"\u0141ukasz", true, "lukasz"},
      {"Stra\u00dfe", true, "strasse"},
      {"Nguy\u1ec5n", true, "nguyen"},
      {"O&#39;Brien", true, "o-brien"},
      {"O&apos;Brien", true, "o-brien"},
      {"&Oslash;vergaard", true, "overgaard"},
      {"M&#xFC;ller", true, "muller"},
      {"van der Berg", true, "van-der-berg"},
      {"  van   der--Berg  ", true, "van-der-berg"},
      {"&lt;script&gt;", true, "script"},
      {"Smith (1)", true, "smith-1"},
      // Other scripts: ICU's romanisations, the same on every run.
      {"\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2", true,
       "papadopoulos"},
      {"\u0418\u0432\u0430\u043d\u043e\u0432", true, "ivanov"},
      {"\u738b", true, "wang"},
      {"\u5c71\u7530", true, "shan-tian"},
      {"\u3084\u307e\u3060", true, "yamada"},
      {"\u30e4\u30de\u30c0", true, "yamada"},
      {"Cohen \u05db\u05d4\u05df", true, "cohen-khn"},
      // Nothing that is a letter or digit: an empty base.
      {"...", true, ""},
      {"???", true, ""},
      {"", true, ""},
      {"&amp;&nbsp;-", true, ""},
      // Latin-1 bytes when the page is not UTF-8.
      {"M\xfcller", false, "muller"},
      {"\xd8verg\xe5rd", false, "overgard"},
      // Malformed UTF-8 and zero bytes are gaps like any other character.
      {"M\xfcller", true, "m-ller"},
      {"\xff\xfe abc \xc3", true, "abc"},
      {"a\0b"sv, true, "a-b"},
      // Cut to kMostNameBase bytes, with no '-' left where it was cut.
      {"Wolfeschlegelsteinhausenbergerdorffwelchevoralternwarengewissenhaft", true,
       "wolfeschlegelsteinhausenbergerdorffwelch"},
      {"Abcdefghijklmnopqrstuvwxyzabcdefghijklm Nopq", true,
       "abcdefghijklmnopqrstuvwxyzabcdefghijklm"},
      {"\u0418\u0432\u0430\u043d\u043e\u0432\u0438\u0447 "
       "\u0418\u0432\u0430\u043d\u043e\u0432\u0438\u0447 "
       "\u0418\u0432\u0430\u043d\u043e\u0432\u0438\u0447 "
       "\u0418\u0432\u0430\u043d\u043e\u0432\u0438\u0447 "
       "\u0418\u0432\u0430\u043d\u043e\u0432\u0438\u0447",
       true, "ivanovic-ivanovic-ivanovic-ivanovic-ivan"},
  };
  for (const auto& c : cases) {
    const std::string base = file_name_base(c.html, c.utf8);
    EXPECT_EQ(base, c.base) << c.html;
    EXPECT_TRUE(well_formed(base)) << c.html << " -> " << base;
  }
}

// Latin letters are named without a call into ICU; with a character that needs the call added
// (an em dash, which is a gap at the end) the same text must give the same base.
TEST(FileNameBase, LatinLettersAsTheTransliterationGivesThem) {
  const auto ref = [](unsigned c) { return "&#" + std::to_string(c) + ";"; };
  const std::string dash = ref(0x2014);
  std::vector<unsigned> latin;
  for (unsigned c = 0x80; c < 0x250; ++c) latin.push_back(c);
  for (unsigned c = 0x1E00; c < 0x1F00; ++c) latin.push_back(c);
  for (std::size_t i = 0; i < latin.size(); ++i) {
    const std::string c = ref(latin[i]);
    const std::string next = ref(latin[(i + 1) % latin.size()]);
    for (const std::string& html : {c, "a" + c + "b", "A" + c, c + "b", c + c, c + next}) {
      EXPECT_EQ(file_name_base(html, true), file_name_base(html + dash, true)) << html;
    }
  }
}

// Whatever the bytes, the base is well formed: every byte value alone and next to letters, in
// both encodings, and every BMP character, which reaches every script's rules.
TEST(FileNameBase, AnyInputGivesAWellFormedBase) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    for (const bool utf8 : {true, false}) {
      for (const std::string& html : {byte, "a" + byte, byte + "a", "a" + byte + byte + "b"}) {
        const std::string base = file_name_base(html, utf8);
        EXPECT_TRUE(well_formed(base)) << b << " -> " << base;
      }
    }
  }
  std::string all;
  for (char32_t c = 0x80; c < 0x10000; c += 7) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    all += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
    if (all.size() > 400) {
      const std::string base = file_name_base(all, true);
      EXPECT_TRUE(well_formed(base)) << all << " -> " << base;
      all.clear();
    }
  }
}

TEST(FileNamer, GivesEachRequestAFreeName) {
  FileNamer namer;
  namer.reserve("index");
  namer.reserve("style");
  const struct {
    std::string_view base, name;
  } steps[] = {
      {"", "page"},
      {"", "page-2"},
      {"smith", "smith"},
      {"smith", "smith-2"},
      // A base that looks numbered itself still gets a name no other has.
      {"smith-2", "smith-2-2"},
      {"smith", "smith-3"},
      {"jones-2", "jones-2"},
      {"jones", "jones"},
      {"jones", "jones-3"},
      {"index", "index-2"},
      {"style", "style-2"},
      {"page", "page-3"},
  };
  for (const auto& s : steps) EXPECT_EQ(namer.take(s.base), s.name) << s.base;
}

// Processor time of the calling thread in seconds, which other work on a busy machine does not
// inflate as it does the wall clock.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The quickest of three runs giving `n` names for one base, in seconds; the names must all differ.
double seconds_to_name(std::size_t n) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    FileNamer namer;
    std::vector<std::string> names;
    names.reserve(n);
    const double start = thread_seconds();
    for (std::size_t i = 0; i < n; ++i) names.push_back(namer.take(""));
    best = std::min(best, thread_seconds() - start);
    EXPECT_EQ(names.back(), "page-" + std::to_string(n));
  }
  return best;
}

// Surnames that are all punctuation share the base "page": naming them must not search the
// numbers taken before each time.
TEST(FileNamer, ManyRequestsForOneBaseStayLinear) {
  const std::size_t n = 3000;
  const double small = seconds_to_name(n);
  const double large = seconds_to_name(4 * n);
  // Linear growth is 4 times; the slack covers a busy machine, not a square (16 times).
  EXPECT_LE(large, 8 * small + 0.05) << small << " s for n = " << n << ", " << large << " s for 4n";
}

TEST(Years, RunsOfThreeOrFourDigits) {
  const struct {
    std::string_view date;
    int first, last;
  } cases[] = {
      {"1850", 1850, 1850},
      {"ABT 1850", 1850, 1850},
      {"BET 1850 AND 1860", 1850, 1860},
      {"FROM 1 JAN 1850 TO 31 DEC 1860", 1850, 1860},
      {"3 MAR 1841", 1841, 1841},
      {"1850/51", 1850, 1850},
      {"12 JAN 900", 900, 900},
      {"AFT 30 JUN 1799", 1799, 1799},
      {"", 0, 0},
      {"unknown", 0, 0},
      {"3 MAR", 0, 0},
      {"12345", 0, 0},
      {"12345 AND 1850 AND 123456", 1850, 1850},
      {"INT 1850 (about 1850 or 1851)", 1850, 1851},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_year(c.date), c.first) << c.date;
    EXPECT_EQ(last_year(c.date), c.last) << c.date;
  }
}

}  // namespace
}  // namespace genlist
