// Character sets of GEDCOM files: the same names written in each set decode
// to the same UTF-8, the set is told from the mark, the header and the
// content, and bytes no set can read become counted U+FFFD.
#include "import/charset.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "import/unicode_text.h"
#include "support/text_notation.h"

namespace genlist::import {
namespace {

// The library's normal forms. Its calls take text ended by a zero byte, so text with zero
// bytes goes piece by piece; nothing composes across a zero byte.
std::string normalized(std::string_view utf8, utf8proc_uint8_t* (*form)(const utf8proc_uint8_t*)) {
  std::string out;
  // The loop has no condition because the exit is inside: text ending in a zero byte still needs
  // one last, empty piece, and so does empty text.
  for (std::size_t pos = 0;;) {
    // Without a further zero byte find gives npos, and min turns that into the size, which marks
    // the last piece.
    const std::size_t zero = std::min(utf8.find('\0', pos), utf8.size());
    // The temporary string adds the ending zero byte that a string_view lacks, and it lives until
    // the call to `form` has returned.
    utf8proc_uint8_t* d = form(reinterpret_cast<const utf8proc_uint8_t*>(
        std::string(utf8.substr(pos, zero - pos)).c_str()));
    out += reinterpret_cast<const char*>(d);
    // utf8proc allocates its result with malloc and leaves it to the caller to free.
    std::free(d);
    if (zero == utf8.size()) return out;
    out += '\0';
    pos = zero + 1;
  }
}

// Splits composed letters, so that é becomes e followed by U+0301. The decoder has to join them
// again to match the expected text.
std::string nfd(std::string_view utf8) {
  return normalized(utf8, utf8proc_NFD);
}

// Each non-ASCII letter of the test names replaced by its bytes in some set.
using Letters = std::map<std::string, std::string>;
// Goes through the text once and puts the coded bytes where a key matches. With kCp1252 the two
// bytes C3 A9 of é become the single byte E9; with kAnsel they become E2 and then e. The keys are
// whole characters, none the beginning of another, so the order in which the map is searched makes
// no difference.
std::string recode(std::string_view utf8, const Letters& letters) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    bool found = false;
    for (const auto& [letter, coded] : letters) {
      if (utf8.substr(i, letter.size()) == letter) {
        out += coded;
        i += letter.size();
        found = true;
        break;
      }
    }
    // One byte is copied, not one character. A letter missing from the table therefore passes
    // through as UTF-8 and would leave a file in two sets, which is why each list of names must
    // fit its table.
    if (!found) out += utf8[i++];
  }
  return out;
}

// ANSEL writes the mark before its letter, so É is E2 and then E. The literals are split because a
// hex escape takes in as many hex digits as follow: "\xE2E" would be one escape, not a byte and a
// letter.
const Letters kAnsel = {{"\u00F8", "\xB2"},
                        {"\u00E6", "\xB5"},
                        {"\u00C9",
                         "\xE2"
                         "E"},
                        {"\u00E9",
                         "\xE2"
                         "e"},
                        {"\u00FC",
                         "\xE8"
                         "u"},
                        {"\u00C5",
                         "\xEA"
                         "A"},
                        {"\u00F6",
                         "\xE8"
                         "o"}};
// Also used for the ISO-8859-1 case, since these seven letters have the same bytes in both sets.
const Letters kCp1252 = {{"\u00F8", "\xF8"}, {"\u00E6", "\xE6"}, {"\u00C9", "\xC9"},
                         {"\u00E9", "\xE9"}, {"\u00FC", "\xFC"}, {"\u00C5", "\xC5"},
                         {"\u00F6", "\xF6"}};
// Has no entry for ø, so it must be used with kLatinWithoutOSlash.
const Letters kCp437 = {{"\u00E6", "\x91"}, {"\u00C9", "\x90"}, {"\u00E9", "\x82"},
                        {"\u00FC", "\x81"}, {"\u00C5", "\x8F"}, {"\u00F6", "\x94"}};

using Names = std::vector<std::string>;
const Names kLatin = {"S\u00F8ren Kj\u00E6r", "Marie \u00C9lise Dubois", "Jos\u00E9 M\u00FCller",
                      "\u00C5ngstr\u00F6m"};
// Code page 437 has no o with stroke.
const Names kLatinWithoutOSlash = {"Kj\u00E6r", "Marie \u00C9lise Dubois", "Jos\u00E9 M\u00FCller",
                                   "\u00C5ngstr\u00F6m"};
// Built from kLatin, which has to be defined above it: objects at namespace scope in one file are
// initialised in the order they are written. The Greek and Russian names include letters that come
// apart in normal form D, such as ё, so the decomposed cases test more than Latin.
const Names kLatinGreekCyrillic = [] {
  Names names = kLatin;
  names.push_back(
      "\u0391\u03BB\u03AD\u03BE\u03B1\u03BD\u03B4\u03C1\u03BF\u03C2 "
      "\u03A0\u03B1\u03C0\u03B1\u03B4\u03CC\u03C0\u03BF\u03C5\u03BB\u03BF\u03C2");
  names.push_back(
      "\u041F\u0451\u0442\u0440 \u0427\u0430\u0439\u043A\u043E\u0432\u0441\u043A\u0438\u0439");
  return names;
}();

// A small file with a CHAR line and one individual per name, in UTF-8 (normal form C).
std::string file_text(std::string_view char_value, const Names& names) {
  // The CHAR value becomes part of the text, and decoding must give it back unchanged even when
  // the content is read as another set.
  std::string text = "0 HEAD\r\n1 SOUR test\r\n1 CHAR " + std::string(char_value) + "\r\n";
  int n = 0;
  for (const std::string& name : names) {
    text += "0 @I" + std::to_string(++n) + "@ INDI\r\n1 NAME " + name + "\r\n";
  }
  return text + "0 TRLR\r\n";
}

// One way to write the same file. `encode` is a plain function pointer, so the lambdas in the
// table cannot capture anything, and `names` refers to one of the lists above rather than holding
// a copy.
struct SetCase {
  const char* name;
  const char* char_value;
  const Names& names;  // those the set can write
  std::string (*encode)(std::string_view utf8);
  Charset expected;
};

TEST(DecodeToUtf8, SameNamesInEverySetGiveTheSameText) {
  // Several rows carry a CHAR value that does not fit their bytes, such as UTF-8 under ANSEL or
  // Windows-1252 under UTF-8 and ASCII. There the set must come from the content, or the names
  // would be garbled.
  const SetCase cases[] = {
      {"UTF-8", "UTF-8", kLatinGreekCyrillic, [](std::string_view t) { return std::string(t); },
       Charset::kUtf8},
      {"UTF-8 decomposed", "UTF-8", kLatinGreekCyrillic, [](std::string_view t) { return nfd(t); },
       Charset::kUtf8},
      {"UTF-8 with mark", "UTF-8", kLatinGreekCyrillic,
       [](std::string_view t) { return "\xEF\xBB\xBF" + std::string(t); }, Charset::kUtf8},
      {"UTF-8 under CHAR ANSEL", "ANSEL", kLatinGreekCyrillic,
       [](std::string_view t) { return std::string(t); }, Charset::kUtf8},
      {"UTF-16LE with mark", "UNICODE", kLatinGreekCyrillic,
       [](std::string_view t) { return test::utf16("\uFEFF" + std::string(t), true); },
       Charset::kUtf16Le},
      {"UTF-16BE with mark", "UNICODE", kLatinGreekCyrillic,
       [](std::string_view t) { return test::utf16("\uFEFF" + std::string(t), false); },
       Charset::kUtf16Be},
      {"UTF-16LE without mark, decomposed", "UNICODE", kLatinGreekCyrillic,
       [](std::string_view t) { return test::utf16(nfd(t), true); }, Charset::kUtf16Le},
      {"UTF-16BE without mark", "UTF-16", kLatinGreekCyrillic,
       [](std::string_view t) { return test::utf16(t, false); }, Charset::kUtf16Be},
      {"ANSEL", "ANSEL", kLatin, [](std::string_view t) { return recode(t, kAnsel); },
       Charset::kAnsel},
      {"Windows-1252 as ANSI", "ANSI", kLatin,
       [](std::string_view t) { return recode(t, kCp1252); }, Charset::kCp1252},
      {"Windows-1252 under CHAR UTF-8", "UTF-8", kLatin,
       [](std::string_view t) { return recode(t, kCp1252); }, Charset::kCp1252},
      {"Windows-1252 under CHAR ASCII", "ASCII", kLatin,
       [](std::string_view t) { return recode(t, kCp1252); }, Charset::kCp1252},
      {"ISO-8859-1", "ISO-8859-1", kLatin, [](std::string_view t) { return recode(t, kCp1252); },
       Charset::kLatin1},
      {"IBM PC", "IBMPC", kLatinWithoutOSlash, [](std::string_view t) { return recode(t, kCp437); },
       Charset::kCp437},
  };
  for (const SetCase& c : cases) {
    // The text before encoding is also the expected result. It is in normal form C and has no
    // mark, so decoding must compose the letters and drop the mark to match it.
    const std::string expected = file_text(c.char_value, c.names);
    const std::string file = c.encode(expected);
    // The decoder is given what detection really found, so a wrong guess shows up here and again
    // in the text below.
    const Detection how = detect_charset(file);
    EXPECT_EQ(charset_name(how.charset), charset_name(c.expected)) << c.name;
    DecodeStats stats;
    // Both sides go through code_points, so that a failure tells a composed letter from a
    // decomposed one, which look alike when printed.
    EXPECT_EQ(test::code_points(decode_to_utf8(file, how, stats)), test::code_points(expected))
        << c.name;
    // The names were chosen to fit the set, so a single replacement character means that a byte
    // was misread.
    EXPECT_EQ(stats.replaced, 0u) << c.name;
  }
}

// What detection decided, as "SET bom=N CHAR=value" and the flags that are set.
std::string describe(const Detection& d) {
  // The parts are added in a fixed order, and expected strings must keep to it: "overridden" comes
  // before "ascii-high" and "gedcom7", and "mark=" comes last. A flag that is not set leaves no
  // trace, so an expected string also asserts that the others are off.
  std::string out = std::string(charset_name(d.charset)) + " bom=" + std::to_string(d.bom_size);
  if (!d.declared.empty()) out += " CHAR=" + d.declared;
  if (d.declared_unknown) out += " unknown";
  if (d.overridden) out += " overridden";
  if (d.ascii_high_bytes) out += " ascii-high";
  if (d.gedcom7) out += " gedcom7";
  if (d.guessed) out += " guessed";
  if (!d.contradicted_mark.empty()) out += " mark=" + std::string(d.contradicted_mark);
  // Replaces all that was gathered so far, so the cases for UTF-32 say nothing about the other
  // fields.
  if (d.utf32) out = "UTF-32";
  return out;
}

// Used by three tests. `expected` is a describe() string in the two on detection and the sentence
// of detection_note() in the last. `file` is a std::string because UTF-16 and UTF-32 text holds
// zero bytes, which would end a C string.
struct DetectCase {
  const char* name;
  std::string file;
  const char* expected;
};

// Steps through the evidence from strongest to weakest: a mark, then the CHAR line, then the bytes
// themselves. A header that claims GEDCOM 7 settles on UTF-8 whatever CHAR or the bytes say.
TEST(DetectCharset, MarkThenHeaderThenContent) {
  const std::string head = "0 HEAD\r\n1 SOUR test\r\n";
  const std::string body = "0 @I1@ INDI\r\n1 NAME ";
  // Just the name goes through from_notation, where {E9} stands for that one byte; the rest of the
  // file is ASCII. The lambda refers to `head` and `body`, so it must not outlive them.
  auto with_char = [&](std::string_view value, std::string_view name) {
    return head + "1 CHAR " + std::string(value) + "\r\n" + body + test::from_notation(name) +
           "\r\n0 TRLR\r\n";
  };
  // Without a CHAR line, ANSEL is the choice as long as the bytes make sense in it. In Jos{E2}e
  // the mark E2 has an e to sit on. In Ren{E9} the mark would stand before the line end, and {DF}
  // is unassigned, so both are read as Windows-1252. "guessed" appears where bytes above 7F had to
  // be judged this way, not for plain ASCII and not for valid UTF-8.
  const DetectCase cases[] = {
      {"UTF-8 mark", test::from_notation("{EF}{BB}{BF}") + with_char("UTF-8", "Jos\u00E9"),
       "UTF-8 bom=3 CHAR=UTF-8"},
      {"UTF-8 mark beats CHAR ANSEL", test::from_notation("{EF}{BB}{BF}") + with_char("ANSEL", "x"),
       "UTF-8 bom=3 CHAR=ANSEL overridden"},
      {"UTF-16LE mark", test::utf16("\uFEFF" + with_char("UNICODE", "x"), true),
       "UTF-16LE bom=2 CHAR=UNICODE"},
      {"UTF-16BE mark", test::utf16("\uFEFF" + with_char("UNICODE", "x"), false),
       "UTF-16BE bom=2 CHAR=UNICODE"},
      {"UTF-16LE told by its zero bytes", test::utf16(with_char("UNICODE", "x"), true),
       "UTF-16LE bom=0 CHAR=UNICODE"},
      {"UTF-16BE told by its zero bytes", test::utf16(with_char("UNICODE", "x"), false),
       "UTF-16BE bom=0 CHAR=UNICODE"},
      {"UTF-16 under CHAR ANSEL", test::utf16(with_char("ANSEL", "x"), true),
       "UTF-16LE bom=0 CHAR=ANSEL overridden"},
      {"ANSEL, all ASCII", with_char("ANSEL", "John"), "ANSEL bom=0 CHAR=ANSEL"},
      {"ANSEL with marks", with_char("ANSEL", "Jos{E2}e"), "ANSEL bom=0 CHAR=ANSEL"},
      {"valid UTF-8 under CHAR ANSEL", with_char("ANSEL", "Jos\u00E9"),
       "UTF-8 bom=0 CHAR=ANSEL overridden"},
      {"UTF-8", with_char("UTF-8", "Jos\u00E9"), "UTF-8 bom=0 CHAR=UTF-8"},
      {"Windows-1252 under CHAR UTF-8", with_char("UTF-8", "Jos{E9}"),
       "Windows-1252 bom=0 CHAR=UTF-8 overridden"},
      {"CHAR UNICODE in an 8-bit file is UTF-8", with_char("UNICODE", "Jos\u00E9"),
       "UTF-8 bom=0 CHAR=UNICODE"},
      {"ASCII", with_char("ASCII", "John"), "ASCII bom=0 CHAR=ASCII"},
      {"accented letters under CHAR ASCII", with_char("ASCII", "Jos{E9}"),
       "Windows-1252 bom=0 CHAR=ASCII overridden ascii-high"},
      {"ANSI", with_char("ANSI", "Jos{E9}"), "Windows-1252 bom=0 CHAR=ANSI"},
      {"WINDOWS-1252", with_char("WINDOWS-1252", "Jos{E9}"),
       "Windows-1252 bom=0 CHAR=WINDOWS-1252"},
      {"cp1252 in lower case", with_char("cp1252", "Jos{E9}"), "Windows-1252 bom=0 CHAR=cp1252"},
      {"IBMPC", with_char("IBMPC", "Jos{82}"), "IBM437 bom=0 CHAR=IBMPC"},
      {"IBM PC with a space", with_char("IBM PC", "Jos{82}"), "IBM437 bom=0 CHAR=IBM PC"},
      {"ibm437", with_char("ibm437", "Jos{82}"), "IBM437 bom=0 CHAR=ibm437"},
      {"CP437", with_char("CP437", "Jos{82}"), "IBM437 bom=0 CHAR=CP437"},
      {"ISO-8859-1", with_char("ISO-8859-1", "Jos{E9}"), "ISO-8859-1 bom=0 CHAR=ISO-8859-1"},
      {"ISO8859-1", with_char("ISO8859-1", "Jos{E9}"), "ISO-8859-1 bom=0 CHAR=ISO8859-1"},
      {"Latin1", with_char("Latin1", "Jos{E9}"), "ISO-8859-1 bom=0 CHAR=Latin1"},
      {"utf8 in lower case without dash", with_char("utf8", "Jos\u00E9"), "UTF-8 bom=0 CHAR=utf8"},
      {"unknown set, ASCII", with_char("MACINTOSH", "John"), "UTF-8 bom=0 CHAR=MACINTOSH unknown"},
      {"unknown set, not UTF-8", with_char("MACINTOSH", "Jos{8E}"),
       "Windows-1252 bom=0 CHAR=MACINTOSH unknown"},
      {"no CHAR, ASCII", head + body + "John\r\n", "ANSEL bom=0"},
      {"no CHAR, reads as ANSEL", head + body + test::from_notation("Jos{E2}e\r\n"),
       "ANSEL bom=0 guessed"},
      {"no CHAR, letter before the line end", head + body + test::from_notation("Ren{E9}\r\n"),
       "Windows-1252 bom=0 guessed"},
      {"no CHAR, byte ANSEL leaves unassigned", head + body + test::from_notation("Stra{DF}e\r\n"),
       "Windows-1252 bom=0 guessed"},
      {"no CHAR, UTF-8", head + body + "Jos\u00E9\r\n", "UTF-8 bom=0"},
      {"zero bytes without the UTF-16 pattern", test::from_notation("0{00}{00}{00}HEAD"),
       "ANSEL bom=0"},
      {"GEDCOM 7 is UTF-8",
       "0 HEAD\n1 GEDC\n2 VERS 7.0\n0 @I1@ INDI\n1 NAME " + test::from_notation("Ren{E9}\n"),
       "UTF-8 bom=0 gedcom7"},
      {"GEDCOM 7 without a minor version", "0 HEAD\n1 GEDC\n2 VERS 7\n1 CHAR ANSEL\n",
       "UTF-8 bom=0 CHAR=ANSEL overridden gedcom7"},
      {"GEDCOM 7 ignores CHAR", "0 HEAD\n1 GEDC\n2 VERS 7.0.14\n1 CHAR ANSEL\n",
       "UTF-8 bom=0 CHAR=ANSEL overridden gedcom7"},
      {"GEDCOM 5.5.1 is not 7", "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR ANSEL\n",
       "ANSEL bom=0 CHAR=ANSEL"},
      {"VERS under CHAR is not the GEDCOM version",
       "0 HEAD\n1 CHAR UTF-8\n2 VERS 7.0\n0 @I1@ INDI\n1 NAME " + test::from_notation("Ren{E9}\n"),
       "Windows-1252 bom=0 CHAR=UTF-8 overridden"},
      {"CHAR after the header does not count",
       head + "0 @I1@ INDI\r\n1 CHAR ANSI\r\n1 NAME " + test::from_notation("Jos{E2}e\r\n"),
       "ANSEL bom=0 guessed"},
      {"carriage-return line ends, indents and trailing blanks",
       test::from_notation("0 HEAD\r  1 CHAR ANSI  \r0 @I1@ INDI\r1 NAME Jos{E9}\r"),
       "Windows-1252 bom=0 CHAR=ANSI"},
  };
  // A failure does not end the loop, so one run shows every row that disagrees.
  for (const DetectCase& c : cases) {
    EXPECT_EQ(describe(detect_charset(c.file)), c.expected) << c.name;
  }
}

// The content has the last word over CHAR and over the byte-order mark, so that one stray byte
// garbles only itself while a file that is wholly another set is read as that set.
TEST(DetectCharset, ContentOutweighsHeaderAndMark) {
  const std::string head = "0 HEAD\r\n1 SOUR test\r\n";
  auto with_char = [&](std::string_view value, std::string_view name) {
    return head + "1 CHAR " + std::string(value) + "\r\n0 @I1@ INDI\r\n1 NAME " +
           test::from_notation(name) + "\r\n0 TRLR\r\n";
  };
  // Kept apart from with_char so that it can be put before bytes that contradict it, among them
  // text already turned into UTF-16.
  const std::string utf8_mark = test::from_notation("{EF}{BB}{BF}");
  // The first three rows fix the limit for UTF-8: one good letter against one stray byte stays
  // UTF-8, one against two becomes Windows-1252. A contradicted mark is named in "mark=" and its
  // bytes still count in bom, since they have to be skipped: a UTF-8 mark followed by a UTF-16BE
  // mark makes 3 + 2 = 5. The UTF-32LE mark begins with the two bytes of the UTF-16LE mark, so it
  // must be told apart by the zero bytes after them.
  const DetectCase cases[] = {
      {"one Latin-1 byte among UTF-8 letters", with_char("UTF-8", "Jos\u00E9 /M{FC}ller/ \u00C5se"),
       "UTF-8 bom=0 CHAR=UTF-8"},
      {"as many Latin-1 bytes as UTF-8 letters", with_char("UTF-8", "Jos\u00E9 /M{FC}ller/"),
       "UTF-8 bom=0 CHAR=UTF-8"},
      {"more Latin-1 bytes than UTF-8 letters", with_char("UTF-8", "Jos{E9} /M{FC}ller/ \u00C5se"),
       "Windows-1252 bom=0 CHAR=UTF-8 overridden"},
      {"unknown set, mostly UTF-8", with_char("MACINTOSH", "\u00C5se /M{FC}ller-\u00D8stby/"),
       "UTF-8 bom=0 CHAR=MACINTOSH unknown"},
      {"Windows-1252 under CHAR ANSEL", with_char("ANSEL", "Zo{EB} /M{FC}ller/"),
       "Windows-1252 bom=0 CHAR=ANSEL overridden"},
      {"a byte ANSEL leaves unassigned under CHAR ANSEL", with_char("ANSEL", "Stra{DF}e"),
       "Windows-1252 bom=0 CHAR=ANSEL overridden"},
      {"one stray byte in an ANSEL file", with_char("ANSEL", "Jos{E2}e /M{E8}uller/ Bad{AF}"),
       "ANSEL bom=0 CHAR=ANSEL"},
      {"UTF-8 mark, one stray byte", utf8_mark + with_char("UTF-8", "Jos\u00E9 /M{FC}ller/"),
       "UTF-8 bom=3 CHAR=UTF-8"},
      {"UTF-8 mark on Windows-1252", utf8_mark + with_char("UTF-8", "Jos{E9} /M{FC}ller/"),
       "Windows-1252 bom=3 CHAR=UTF-8 mark=UTF-8"},
      {"UTF-8 mark on UTF-16LE", utf8_mark + test::utf16(with_char("UNICODE", "x"), true),
       "UTF-16LE bom=3 CHAR=UNICODE mark=UTF-8"},
      {"UTF-8 mark before a UTF-16BE mark",
       utf8_mark + test::utf16("\uFEFF" + with_char("UNICODE", "x"), false),
       "UTF-16BE bom=5 CHAR=UNICODE mark=UTF-8"},
      {"UTF-16LE mark on 8-bit text",
       test::from_notation("{FF}{FE}") + with_char("ANSI", "Jos{E9}"),
       "Windows-1252 bom=2 CHAR=ANSI mark=UTF-16LE"},
      {"UTF-16BE mark on UTF-8", test::from_notation("{FE}{FF}") + with_char("UTF-8", "Jos\u00E9"),
       "UTF-8 bom=2 CHAR=UTF-8 mark=UTF-16BE"},
      {"UTF-32LE mark",
       test::from_notation("{FF}{FE}{00}{00}") + test::utf32(with_char("UTF-32", "x"), true),
       "UTF-32"},
      {"UTF-32BE mark",
       test::from_notation("{00}{00}{FE}{FF}") + test::utf32(with_char("UTF-32", "x"), false),
       "UTF-32"},
      {"UTF-32LE told by its zero bytes", test::utf32(with_char("UTF-32", "x"), true), "UTF-32"},
      {"UTF-32BE told by its zero bytes", test::utf32(with_char("UTF-32", "x"), false), "UTF-32"},
  };
  for (const DetectCase& c : cases) {
    EXPECT_EQ(describe(detect_charset(c.file)), c.expected) << c.name;
  }
}

// Bytes to be read in a set that is given, not detected. `replaced` is the number of U+FFFD the
// decoder must report, which can be smaller than the number of bad bytes.
struct BadCase {
  const char* name;
  Charset charset;
  std::string input;
  std::string expected;
  std::size_t replaced;
};

TEST(DecodeToUtf8, UndecodableBytesAreReplacedAndCounted) {
  const std::string fffd = "\uFFFD";
  // What counts as one replacement depends on the set. The two bytes of a UTF-8 sequence cut short
  // give one U+FFFD, and the line feed after them survives; the five undefined bytes of
  // Windows-1252 give one each. In UTF-16 half a surrogate pair or a lone last byte gives one,
  // while the full pair D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex.
  const BadCase cases[] = {
      {"UTF-8 stray byte", Charset::kUtf8, test::from_notation("a{80}b\r\n"), "a" + fffd + "b\r\n",
       1},
      {"UTF-8 repaired, then composed", Charset::kUtf8, test::from_notation("e\u0301{FF}"),
       "\u00E9" + fffd, 1},
      {"UTF-8 sequence cut by the line end", Charset::kUtf8, test::from_notation("{E2}{82}\nx"),
       fffd + "\nx", 1},
      {"Windows-1252 undefined bytes", Charset::kCp1252,
       test::from_notation("{81}{8D}{8F}{90}{9D}|{80}"),
       fffd + fffd + fffd + fffd + fffd + "|\u20AC", 5},
      {"IBM437 has every byte", Charset::kCp437, test::from_notation("{91}{E1}{FF}"),
       "\u00E6\u00DF\u00A0", 0},
      {"ISO-8859-1 has every byte", Charset::kLatin1, test::from_notation("{E9}{A0}"),
       "\u00E9\u00A0", 0},
      {"UTF-16LE lone high surrogate", Charset::kUtf16Le, test::from_notation("{00}{D8}A{00}"),
       fffd + "A", 1},
      {"UTF-16LE lone low surrogate", Charset::kUtf16Le, test::from_notation("{00}{DC}A{00}"),
       fffd + "A", 1},
      {"UTF-16LE odd last byte", Charset::kUtf16Le, test::from_notation("A{00}B"), "A" + fffd, 1},
      {"UTF-16BE surrogate pair", Charset::kUtf16Be, test::from_notation("{D8}{3D}{DE}{00}"),
       "\U0001F600", 0},
      {"UTF-16LE line ends", Charset::kUtf16Le, test::from_notation("{0D}{00}{0A}{00}"), "\r\n", 0},
      {"ANSEL unassigned byte", Charset::kAnsel, test::from_notation("{E2}e{80}"), "\u00E9" + fffd,
       1},
      {"ASCII taken strictly", Charset::kAscii, test::from_notation("a{E9}"), "a" + fffd, 1},
  };
  for (const BadCase& c : cases) {
    // Only the set is filled in, so detection has no part in the result. That matters for the last
    // case: detection reads a file with such bytes under CHAR ASCII as Windows-1252, where E9 is é
    // and nothing is replaced.
    Detection how;
    how.charset = c.charset;
    // New for each case, so that the count belongs to one input.
    DecodeStats stats;
    EXPECT_EQ(test::code_points(decode_to_utf8(c.input, how, stats)), test::code_points(c.expected))
        << c.name;
    EXPECT_EQ(stats.replaced, c.replaced) << c.name;
  }
}

// Whatever the bytes, every set gives valid UTF-8 in normal form C, and the
// 8-bit sets keep each line feed, so the parser's line numbers stay right.
TEST(DecodeToUtf8, AnyBytesGiveValidText) {
  // Each input is read as every one of these, whether or not it looks like that set. A set added
  // to the decoder must be added here to be covered.
  const Charset sets[] = {Charset::kUtf8,  Charset::kUtf16Le, Charset::kUtf16Be, Charset::kAnsel,
                          Charset::kAscii, Charset::kCp1252,  Charset::kCp437,   Charset::kLatin1};
  // A small pool makes telling neighbours frequent. A given pair, such as C3 A9 (é in UTF-8),
  // turns up at 1 in 400 places, against 1 in 65536 when the bytes are drawn from all 256.
  const unsigned char common[] = {'\n', '\r', ' ',  'a',  'e',  '2',  0x00, 0x80, 0xC3, 0xA9,
                                  0xCC, 0x81, 0xE2, 0xE8, 0xF0, 0xFF, 0xED, 0xA0, 0xD8, 0xDC};
  // The fixed seed gives the same inputs on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(common) - 1);
  // Draws int and is cast below, because the standard does not allow a character type in
  // uniform_int_distribution.
  std::uniform_int_distribution<int> any(0, 255);
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    // Lengths run from 0 to 39, fifty rounds of each, so empty input is tried too. As 3 and 40
    // have no common factor, both ways of choosing bytes meet every length.
    const int length = round % 40;
    for (int k = 0; k < length; ++k) {
      input += static_cast<char>(round % 3 == 0 ? any(rng) : common[pick(rng)]);
    }
    for (Charset set : sets) {
      Detection how;
      how.charset = set;
      DecodeStats stats;
      const std::string out = decode_to_utf8(input, how, stats);
      // Has to come before the check of the normal form: utf8proc returns null for text that is
      // not valid UTF-8, and normalized() needs a real string. ASSERT ends the test here instead.
      ASSERT_TRUE(valid_utf8(out)) << charset_name(set) << " " << test::code_points(input);
      // Judged by the library itself, not by the importer's own normaliser.
      ASSERT_EQ(normalized(out, utf8proc_NFC), out)
          << charset_name(set) << " " << test::code_points(input);
      // Not so for UTF-16, where the byte 0A can be half of another character: 61 0A in big-endian
      // order is U+610A and no line feed.
      if (set != Charset::kUtf16Le && set != Charset::kUtf16Be) {
        ASSERT_EQ(std::count(out.begin(), out.end(), '\n'),
                  std::count(input.begin(), input.end(), '\n'))
            << charset_name(set) << " " << test::code_points(input);
      }
    }
    // The same bytes once more, this time with the set that detection picks, which may also find a
    // mark to skip.
    const Detection detected = detect_charset(input);
    DecodeStats stats;
    ASSERT_TRUE(valid_utf8(decode_to_utf8(input, detected, stats))) << test::code_points(input);
  }
}

TEST(DecodeToUtf8, SkipsTheMark) {
  // The decoder learns from the detection how many bytes to skip, here 3. If it did not, U+FEFF
  // would stand before the 0 and the file would not begin with 0 HEAD.
  const std::string file = test::from_notation("{EF}{BB}{BF}0 HEAD\n");
  DecodeStats stats;
  EXPECT_EQ(decode_to_utf8(file, detect_charset(file), stats), "0 HEAD\n");
}

// More text than one step of the UTF-16 conversion holds, with a letter
// and its mark wherever the steps happen to end.
TEST(DecodeToUtf8, LongUtf16Text) {
  std::string text;
  // The growing number makes lines of 16 to 20 UTF-16 units, so the e and its mark fall at ever
  // different offsets. The whole comes to 388890 units, or 777780 bytes.
  for (int i = 0; i < 20000; ++i) text += "1 NAME Jose\u0301 " + std::to_string(i) + "\r\n";
  std::string expected;
  // Has the composed é where the input has e and U+0301, so a pair torn apart at the end of a step
  // and never joined again would differ.
  for (int i = 0; i < 20000; ++i) expected += "1 NAME Jos\u00E9 " + std::to_string(i) + "\r\n";
  Detection how;
  // The text has no mark and no header, so the set is given by hand.
  how.charset = Charset::kUtf16Be;
  DecodeStats stats;
  const std::string decoded = decode_to_utf8(test::utf16(text, false), how, stats);
  EXPECT_EQ(decoded.size(), expected.size());
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of nearly 400 KB; the
  // sizes above give the first hint instead.
  EXPECT_TRUE(decoded == expected);
  EXPECT_EQ(stats.replaced, 0u);
}

TEST(DetectionNote, SaysWhatWasDecided) {
  // An empty note means that header and content agree and the user need not be told. The wording
  // depends on why the header was not followed: CHAR ASCII with high bytes has its own sentence,
  // apart from a CHAR that names the wrong set. An unknown name is reported even for a file of
  // plain ASCII.
  const DetectCase cases[] = {
      {"agreeing header", "0 HEAD\n1 CHAR UTF-8\n", ""},
      {"lying header", test::from_notation("0 HEAD\n1 CHAR UTF-8\n1 NOTE Ren{E9}\n"),
       "header says CHAR UTF-8 but the content is Windows-1252; reading it as Windows-1252"},
      {"ASCII with accents", test::from_notation("0 HEAD\n1 CHAR ASCII\n1 NOTE Ren{E9}\n"),
       "header says CHAR ASCII but the file has non-ASCII bytes; reading it as Windows-1252"},
      {"no CHAR line", test::from_notation("0 HEAD\n1 NOTE Ren{E9}\n"),
       "the header has no CHAR line and the file is not UTF-8; reading it as Windows-1252"},
      {"unknown name", "0 HEAD\n1 CHAR MACINTOSH\n",
       "unknown character set CHAR MACINTOSH; reading the file as UTF-8"},
  };
  for (const DetectCase& c : cases) {
    EXPECT_EQ(detection_note(detect_charset(c.file)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace genlist::import
