// Unicode text helpers: normal form C line by line, UTF-8 validity and repair,
// and cuts that never split a grapheme cluster.
#include "import/unicode_text.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/text_notation.h"

namespace genlist::import {
namespace {

// Checks the text helpers in two ways: tables of chosen cases, and comparison with utf8proc as the
// reference, over random text or every code point. The normal form tests cover to_nfc, append_nfc
// and the quick checks that let text skip that work. The UTF-8 tests make validation, repair and
// counting agree on the same bad input, and the last ones hold cut_to_fit to grapheme cluster
// boundaries. Texts are mostly compared through test::code_points.
struct NfcCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Order matters as much as composition: the dot below (class 220) sorts before the circumflex
// (class 230), so both input orders end as U+1ED9. A line feed is of class 0 and composes with
// nothing, which is why each line can be normalised by itself.
TEST(ToNfc, ComposesOnlyWhatNeedsIt) {
  const NfcCase cases[] = {
      {"ASCII is unchanged", "1 NAME John /Smith/\r\n", "1 NAME John /Smith/\r\n"},
      {"letter and acute compose", "Jose\u0301", "Jos\u00E9"},
      {"composed text stays", "Jos\u00E9 M\u00FCller", "Jos\u00E9 M\u00FCller"},
      {"marks below sort before marks above", "o\u0302\u0323", "\u1ED9"},
      {"marks in the other order give the same letter", "o\u0323\u0302", "\u1ED9"},
      {"Greek tonos composes", "\u03B1\u0301\u03BD\u03BD\u03B1", "\u03AC\u03BD\u03BD\u03B1"},
      {"angstrom sign becomes the letter", "\u212Bngstr\u00F6m", "\u00C5ngstr\u00F6m"},
      {"combining grave tone mark becomes the grave", "a\u0340", "\u00E0"},
      {"Greek numeral sign becomes the prime", "\u0374", "\u02B9"},
      {"Latin letters below U+0300 are left alone", "\u00FF\u0141\u01FF\u02BC",
       "\u00FF\u0141\u01FF\u02BC"},
      {"a mark after a line feed has nothing to compose with", "e\n\u0301x", "e\n\u0301x"},
      {"only the line that needs it is normalised, line ends kept",
       "0 HEAD\r\n1 NAME Jose\u0301\r\n1 SEX M\n2 NOTE A\u030A\n",
       "0 HEAD\r\n1 NAME Jos\u00E9\r\n1 SEX M\n2 NOTE \u00C5\n"},
      {"first and last lines, no final line feed", "e\u0301\nplain\nu\u0308",
       "\u00E9\nplain\n\u00FC"},
      {"empty text", "", ""},
  };
  for (const NfcCase& c : cases) {
    EXPECT_EQ(test::code_points(to_nfc(c.input)), test::code_points(c.expected)) << c.name;
  }
}

// Random text from pieces that compose, reorder, decompose or stand alone,
// against utf8proc's normal form C of the whole text: the importer normalises
// only short runs, and this holds the cuts between them to the real thing.
TEST(ToNfc, MatchesWholeTextNormalisation) {
  // Among the pieces are Hangul parts that join into a syllable, U+0958, which decomposes and is
  // not composed again, and U+212B and U+F900, which turn into another single character.
  const char* pieces[] = {"a",      "e",      "E",      "\u00E9",     "\u0301", "\u0323",
                          "\u0302", "\u0308", "\u0345", "\u03B1",     "\u03AC", "\u1F00",
                          "\u212B", "\u0340", "\u1100", "\u1161",     "\u11A8", "\uAC00",
                          "\u09C7", "\u09BE", "\r\n",   "\U0001F600", "\u0958", " ",
                          "\u0439", "\u0438", "\u0306", "\u3099",     "\u304B", "\uF900"};
  // The fixed seed repeats the same texts on each run with the same standard library, so a failing
  // round can be found again.
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // At most 16 pieces, each giving one combining mark at most, stay below the thirty at which
    // to_nfc puts in a joiner. utf8proc puts in none, so longer runs of marks would differ from
    // it.
    const int count = 1 + round % 16;
    for (int k = 0; k < count; ++k) text += pieces[pick(rng)];
    // utf8proc_NFC reads up to a zero byte, which no piece contains, and returns memory from
    // malloc that the caller must free.
    utf8proc_uint8_t* whole = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(text.c_str()));
    const std::string expected(reinterpret_cast<char*>(whole));
    std::free(whole);
    ASSERT_EQ(test::code_points(to_nfc(text)), test::code_points(expected))
        << test::code_points(text);
  }
}

// The joiner U+034F is of class 0, so marks are not sorted across it. That bounds how many marks
// have to be held and sorted at once, however long the input's run is.
TEST(ToNfc, LongRunsOfMarksGetAJoinerEveryThirty) {
  auto times = [](std::string_view s, int n) {
    std::string r;
    for (int k = 0; k < n; ++k) r += s;
    return r;
  };
  const std::string below = "\u0316", acute = "\u0301", joiner = "\u034F";
  // U+0F73 decomposes into two marks (classes 129 and 130), which count as two.
  const std::string tibetan = "\u0F73", tibetan_parts = "\u0F71\u0F72";
  // In the third case 32 marks follow the letter. The first thirty, 15 acute and 15 below, are
  // sorted with those below first; one acute joins the a, leaving 15 below and 14 acute. The last
  // two come after the joiner and are sorted by themselves. In the last case the acute inside
  // U+00E9 is the first mark, so only 29 more fit before the joiner.
  const NfcCase kCases[] = {
      {"thirty marks stay one run", "a" + times(below, 30), "a" + times(below, 30)},
      {"the thirty-first starts a new run", "a" + times(below, 31),
       "a" + times(below, 30) + joiner + below},
      {"each run sorted and composed alone", "a" + times(acute + below, 16),
       "\u00E1" + times(below, 15) + times(acute, 14) + joiner + below + acute},
      {"marks counted as they decompose", "a" + times(tibetan, 16),
       "a" + times("\u0F71", 15) + times("\u0F72", 15) + joiner + tibetan_parts},
      {"a letter ends the run", times("a" + times(below, 20), 3), times("a" + times(below, 20), 3)},
      {"the trailing mark of a composed letter counts", "\u00E9" + times(below, 30),
       "\u00E9" + times(below, 29) + joiner + below},
  };
  for (const NfcCase& c : kCases) {
    EXPECT_EQ(test::code_points(to_nfc(c.input)), test::code_points(c.expected)) << c.name;
  }
}

// append_nfc must leave earlier output alone, so that a caller can build a text from several
// calls.
TEST(ToNfc, AppendKeepsWhatIsAlreadyThere) {
  std::string out = "kept|";
  append_nfc("A\u030A", out);
  EXPECT_EQ(test::code_points(out), test::code_points("kept|\u00C5"));
}

// The quick check lets a line through untouched only if normal form C would
// leave it so. That holds when each character it calls inert is of class 0,
// keeps its form on its own, and never comes after the first place of a
// canonical decomposition (the only way it could compose with what precedes it).
TEST(NfcInert, HoldsForEveryCodePoint) {
  // Without the compatibility option only canonical decompositions are followed, the ones that
  // normal form C uses.
  const auto decompose = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_STABLE);
  std::size_t inert = 0;
  // Surrogates are skipped below because they are not characters and have no UTF-8 form.
  for (utf8proc_int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    utf8proc_int32_t parts[32];
    const utf8proc_ssize_t n = utf8proc_decompose_char(cp, parts, 32, decompose, nullptr);
    ASSERT_GT(n, 0) << cp;
    if (nfc_inert(static_cast<char32_t>(cp))) {
      ++inert;
      ASSERT_EQ(utf8proc_get_property(cp)->combining_class, 0) << "U+" << std::hex << cp;
      // utf8proc_encode_char writes at most four bytes and no terminator, so the zeroed buffer
      // ends the string. For U+0000 both texts are empty and compare equal.
      utf8proc_uint8_t text[8] = {};
      utf8proc_encode_char(cp, text);
      utf8proc_uint8_t* nfc = utf8proc_NFC(text);
      const bool kept = std::string(reinterpret_cast<char*>(nfc)) == reinterpret_cast<char*>(text);
      std::free(nfc);
      ASSERT_TRUE(kept) << "normal form C changes inert U+" << std::hex << cp;
    }
    // Starts at 1 because the first part may be inert: U+00E9 gives e and U+0301, and only the
    // mark can join what stands before it. The loop runs for each code point, inert or not, since
    // a part is barred by any decomposition it appears in.
    for (utf8proc_ssize_t k = 1; k < n; ++k) {
      ASSERT_FALSE(nfc_inert(static_cast<char32_t>(parts[k])))
          << "U+" << std::hex << parts[k] << " composes in U+" << cp;
    }
  }
  // Greek, Cyrillic, Hebrew, Arabic and the ideographs are inside: the quick check pays off there.
  for (char32_t cp : {U'\u03B1', U'\u0436', U'\u05D0', U'\u0628', U'\u4E2D', U'\uAC00'}) {
    EXPECT_TRUE(nfc_inert(cp)) << static_cast<unsigned>(cp);
  }
  // Three reasons not to be inert: U+0301 has a nonzero class; U+0340, U+212B and U+F900 change
  // even when alone; U+1161 and U+09BE are of class 0 but can compose with the character before
  // them.
  for (char32_t cp : {U'\u0301', U'\u0340', U'\u212B', U'\u1161', U'\u09BE', U'\uF900'}) {
    EXPECT_FALSE(nfc_inert(cp)) << static_cast<unsigned>(cp);
  }
  // Without a lower bound, a check that called hardly anything inert would pass the loop above.
  EXPECT_GT(inert, 30000u);
}

// The answer may err only towards "no". The emoji is the same in normal form C and still gets
// "no", which costs a full normalisation but changes no text; a wrong "yes" would leave text
// unnormalised.
TEST(NfcUnchanged, OnlyWhenNothingCouldChange) {
  const NfcCase cases[] = {
      {"ASCII", "John Smith\r\n", "yes"},
      {"composed Latin", "S\u00F8ren Kj\u00E6r, Jos\u00E9", "yes"},
      {"Greek and Cyrillic",
       "\u0391\u03BB\u03AD\u03BE\u03B1\u03BD\u03B4\u03C1\u03BF\u03C2 \u041F\u0451\u0442\u0440",
       "yes"},
      {"combining mark", "Jose\u0301", "no"},
      {"singleton", "\u212B", "no"},
      {"emoji is outside the checked scripts", "\U0001F600", "no"},
  };
  for (const NfcCase& c : cases) {
    EXPECT_EQ(nfc_unchanged(c.input) ? "yes" : "no", c.expected) << c.name;
  }
}

// replaced counts the U+FFFD put in, which can be fewer than the bad bytes, as a cut sequence gets
// one for all its bytes.
struct RepairCase {
  const char* name;
  std::string input;
  bool valid;
  std::string repaired;
  std::size_t replaced;
};

TEST(Utf8, ValidityAndRepair) {
  using namespace std::string_literals;
  const std::string fffd = "\uFFFD";
  // A sequence that starts well and is cut short is replaced once: E2 82 gives one U+FFFD. Where
  // the second byte cannot follow the first, each byte is replaced by itself: E0 80 80 gives
  // three. The s suffix keeps the zero byte case whole, as a plain literal would end at the zero.
  const RepairCase cases[] = {
      {"ASCII", "plain text\r\n", true, "plain text\r\n", 0},
      {"two, three and four byte sequences", "\u00E9\u20AC\U0001F600", true,
       "\u00E9\u20AC\U0001F600", 0},
      {"zero byte is ASCII", "a\0b"s, true, "a\0b"s, 0},
      {"lone continuation byte", "a\x80z", false, "a" + fffd + "z", 1},
      {"sequence cut by the end", "ab\xE2\x82", false, "ab" + fffd, 1},
      {"sequence cut by ASCII", "\xE2\x82z", false, fffd + "z", 1},
      {"Windows-1252 letter", "Jos\xE9 M\xFCller", false, "Jos" + fffd + " M" + fffd + "ller", 2},
      {"overlong slash", "\xC0\xAF", false, fffd + fffd, 2},
      {"overlong three-byte form", "\xE0\x80\x80", false, fffd + fffd + fffd, 3},
      {"surrogate", "\xED\xA0\x80", false, fffd + fffd + fffd, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd, 4},
      {"highest code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF", 0},
      {"bytes that never start a sequence", "\xF5\xFF", false, fffd + fffd, 2},
      {"bad byte after a long ASCII run", "0123456789abc\xFFz", false, "0123456789abc" + fffd + "z",
       1},
      {"good sequence after a bad one", "\x80\u00E9", false, fffd + "\u00E9", 1},
  };
  for (const RepairCase& c : cases) {
    EXPECT_EQ(valid_utf8(c.input), c.valid) << c.name;
    std::string out;
    EXPECT_EQ(append_repaired_utf8(c.input, out), c.replaced) << c.name;
    EXPECT_EQ(test::code_points(out), test::code_points(c.repaired)) << c.name;
    EXPECT_TRUE(valid_utf8(out)) << c.name;
    // The census must find as many bad sequences as the repair replaces, or a reported count would
    // not match the text written.
    EXPECT_EQ(utf8_census(c.input).invalid, c.replaced) << c.name;
  }
}

TEST(Utf8, CensusCountsBothKindsAndFindsTheBadOnes) {
  struct Case {
    std::string input;
    std::size_t multibyte, invalid;
    std::vector<std::size_t> offsets;  // at most two are asked for
  };
  // Offsets count bytes, not characters: in the second case U+00E9 fills bytes 3 and 4, which puts
  // FC at 7. The third case has four bad sequences, E9, FC, E2 82 and FF; all are counted, but
  // only the first two offsets are kept.
  const Case cases[] = {
      {"\u00E9\u20AC\U0001F600 ok", 3, 0, {}},
      {"Jos\u00E9 M\xFCller", 1, 1, {7}},
      {"Jos\xE9 M\xFCller \u00C5se \xE2\x82x\xFF", 1, 4, {3, 6}},
      {"\x80\u00E9", 1, 1, {0}},
  };
  for (const Case& c : cases) {
    std::vector<std::size_t> offsets;
    const Utf8Census census = utf8_census(c.input, &offsets, 2);
    EXPECT_EQ(census.multibyte, c.multibyte) << c.input;
    EXPECT_EQ(census.invalid, c.invalid) << c.input;
    EXPECT_EQ(offsets, c.offsets) << c.input;
  }
}

TEST(Utf8, AppendCodePoint) {
  struct Case {
    char32_t cp;
    std::string_view bytes;
  };
  // 0x7F and 0x7FF are the last code points of one and two bytes, and 0x10FFFF is the last of all.
  // The 0xFFFD case ties kReplacementUtf8 to what the encoder writes.
  static const Case kCases[] = {
      {U'a', "a"},
      {0x7F, "\x7F"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFD, kReplacementUtf8},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : kCases) {
    std::string out = "x";
    append_code_point(c.cp, out);
    EXPECT_EQ(test::code_points(out), "x" + test::code_points(c.bytes))
        << std::hex << static_cast<unsigned>(c.cp);
  }
}

// max_bytes limits bytes, not characters; kept is the longest start of the text that fits and ends
// between clusters.
struct CutCase {
  const char* name;
  std::string text;
  std::size_t max_bytes;
  std::string kept;
};

TEST(CutToFit, EndsOnClusterBoundaries) {
  const CutCase cases[] = {
      {"ASCII is cut exactly", "Smithson", 5, "Smith"},
      {"text that fits is kept whole", "Smith", 5, "Smith"},
      {"nothing fits", "Smith", 0, ""},
      {"not inside a two-byte letter", "Caf\u00E9", 4, "Caf"},
      {"not between a letter and its mark", "Jose\u0301 M", 4, "Jos"},
      {"not inside the mark either", "Jose\u0301 M", 5, "Jos"},
      {"letter with its mark fits", "Jose\u0301 M", 6, "Jose\u0301"},
      {"two marks stay with their letter", "e\u0301\u0302x", 4, ""},
      {"two marks fit", "e\u0301\u0302x", 5, "e\u0301\u0302"},
      {"not inside a four-byte emoji", "ab\U0001F600", 5, "ab"},
      {"four-byte emoji fits", "ab\U0001F600c", 6, "ab\U0001F600"},
      {"carriage return and line feed stay together", "a\r\nb", 2, "a"},
      {"joined emoji family is one cluster", "x\U0001F468\u200D\U0001F469\u200D\U0001F467y", 12,
       "x"},
      {"flags are pairs of regional indicators", "\U0001F1E9\U0001F1F0\U0001F1F8\U0001F1EA", 12,
       "\U0001F1E9\U0001F1F0"},
      {"Greek name", "\u0391\u03BB\u03AD\u03BE\u03B1\u03BD\u03B4\u03C1\u03BF\u03C2", 7,
       "\u0391\u03BB\u03AD"},
      {"stray byte stands alone",
       "ab\xFF"
       "cd",
       3, "ab\xFF"},
  };
  for (const CutCase& c : cases) {
    // cut_to_fit returns a length in bytes, from which the kept text is taken here.
    EXPECT_EQ(test::code_points(c.text.substr(0, cut_to_fit(c.text, c.max_bytes))),
              test::code_points(c.kept))
        << c.name;
  }
}

// Every cluster boundary of the text, found by walking it from the start.
std::vector<std::size_t> boundaries(std::string_view s) {
  std::vector<std::size_t> out{0};
  utf8proc_int32_t prev = -1;
  utf8proc_int32_t state = 0;
  for (std::size_t i = 0; i < s.size();) {
    // The text must be valid UTF-8, as the pieces of the test below are: for a bad byte
    // utf8proc_iterate returns a negative length, and the walk could not go forward.
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t len =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                         static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    // state carries what came before prev from call to call. Without it the rule could not tell
    // whether a regional indicator opens a new flag or completes one, nor follow joined emoji. No
    // break is asked for at the start, where prev holds no character yet.
    if (i > 0 && utf8proc_grapheme_break_stateful(prev, cp, &state)) out.push_back(i);
    prev = cp;
    i += static_cast<std::size_t>(len);
  }
  out.push_back(s.size());
  return out;
}

// Random text from pieces that make long clusters, cut at every length, against
// the boundaries found from the start of the text: the cut starts its walk later.
TEST(CutToFit, MatchesWalkFromTheStart) {
  const char* pieces[] = {"a",      "Z",      " ",          "\r",     "\n",         "\u00E9",
                          "\u0301", "\u0323", "\U0001F1E9", "\u200D", "\U0001F468", "\u0915",
                          "\u093F", "\u1100", "\u1161",     "\u11A8", "\uFE0F",     "\u0600"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = 1 + round % 12;
    for (int k = 0; k < count; ++k) text += pieces[pick(rng)];
    const std::vector<std::size_t> all = boundaries(text);
    // Going one past the size also covers a limit larger than the text, which must keep all of it.
    for (std::size_t max = 0; max <= text.size() + 1; ++max) {
      std::size_t want = 0;
      for (std::size_t b : all) {
        // The boundaries ascend, so the last one assigned is the largest within max; 0 is always
        // among them.
        if (b <= max) want = b;
      }
      ASSERT_EQ(cut_to_fit(text, max), want) << test::code_points(text) << " max " << max;
    }
  }
}

}  // namespace
}  // namespace genlist::import
