// ANSEL decoding: the table, combining marks moved after their letter, lone
// marks, and bytes the set leaves unassigned.
#include "import/ansel.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <cstdio>
#include <string>

#include "import/unicode_text.h"
#include "support/text_notation.h"

namespace genlist::import {
namespace {

// Texts with bytes written as {XX} are turned into raw ANSEL, decoded to UTF-8 and compared as
// code points, together with the number of bytes that had to be replaced. ANSEL puts a combining
// mark before its letter and Unicode puts it after, so most cases are about where a mark ends up.
// The first test puts the decoder's output in normal form C before comparing, the second looks at
// it directly, and the third asks which bytes are assigned at all.
struct AnselCase {
  const char* name;
  std::string_view ansel;  // in the {XX} notation
  std::string utf8;        // expected text, see each test
  std::size_t replaced;
};

// Decoded and then put in normal form C, as the importer stores it.
TEST(Ansel, DecodesToComposedText) {
  // This is the Unicode replacement character, expected once for each unassigned byte. In
  // "a{80}b{AF}c{FF}d{FD}" there are four of them.
  const std::string fffd = "\uFFFD";
  // Marks keep their written order, and that decides what can be composed: umlaut then macron on a
  // gives U+01DF, while macron then umlaut stops at U+0101 with U+0308 left over. A mark below and
  // a mark above meet in U+1EAD either way, since normalisation sorts those two. A mark at a line
  // end moves on to the letter behind a CONC tag, which continues the text, but not past CONT,
  // which starts a new line; there it is given a space to sit on.
  const AnselCase cases[] = {
      {"ASCII is unchanged", "0 @I1@ INDI\r\n1 NAME John /Smith/\r\n",
       "0 @I1@ INDI\r\n1 NAME John /Smith/\r\n", 0},
      {"acute before e gives the composed letter", "{E2}e", "\u00E9", 0},
      {"Danish letters", "S{B2}ren Kj{B5}r", "S\u00F8ren Kj\u00E6r", 0},
      {"capital with acute", "Marie {E2}Elise Dubois", "Marie \u00C9lise Dubois", 0},
      {"acute and umlaut in one name", "Jos{E2}e M{E8}uller", "Jos\u00E9 M\u00FCller", 0},
      {"ring and umlaut", "{EA}Angstr{E8}om", "\u00C5ngstr\u00F6m", 0},
      {"Polish and Czech", "{A1}{E2}od{E2}z, {E9}Spa{E9}cek, Wa{B1}{F1}esa",
       "\u0141\u00F3d\u017A, \u0160pa\u010Dek, Wa\u0142\u0119sa", 0},
      {"two marks keep their order: umlaut then macron", "{E8}{E5}a", "\u01DF", 0},
      {"two marks keep their order: macron then umlaut", "{E5}{E8}a", "\u0101\u0308", 0},
      {"mark below and mark above in either order", "{F2}{E3}a|{E3}{F2}a", "\u1EAD|\u1EAD", 0},
      {"mark on a letter of the set", "{E2}{A2}", "\u01FE", 0},
      {"mark at the end of the text sits on a space", "abc{E2}", "abc \u0301", 0},
      {"mark before a line end sits on a space and the line end stays", "x{E8}\r\ny",
       "x \u0308\r\ny", 0},
      {"mark before a space", "{E1} a", " \u0300a", 0},
      {"letter on the next CONC line takes the mark",
       "1 NOTE Jos{E2}\r\n2 CONC e M{E8}\n  3 conc uller",
       "1 NOTE Jos\r\n2 CONC \u00E9 M\n  3 conc \u00FCller", 0},
      {"marks on both sides of a CONC split", "x{F2}\n2 CONC {E3}a", "x\n2 CONC \u1EAD", 0},
      {"a CONT line starts a new line: the mark stays on a space", "x{E2}\r\n2 CONT e",
       "x \u0301\r\n2 CONT e", 0},
      {"CONC with nothing after it", "x{E2}\n2 CONC ", "x \u0301\n2 CONC ", 0},
      {"letters and signs", "{A1}{A2}{A3}{A4}{A5}{A6}{B1}{B2}{B3}{B4}{B5}{B6}{B8}{BA}",
       "\u0141\u00D8\u0110\u00DE\u00C6\u0152\u0142\u00F8\u0111\u00FE\u00E6\u0153\u0131\u00F0", 0},
      {"signs", "{A7}{A8}{A9}{AA}{AB}{AE}{B0}{B7}{B9}{C0}{C1}{C2}{C3}{C4}{C5}{C6}",
       "\u02B9\u00B7\u266D\u00AE\u00B1\u02BC\u02BB\u02BA\u00A3\u00B0\u2113\u2117\u00A9\u266F\u00BF"
       "\u00A1",
       0},
      {"letters with horn", "{AC}{AD}{BC}{BD}", "\u01A0\u01AF\u01A1\u01B0", 0},
      {"GEDCOM additions", "{BE}{BF}{CD}{CE}{CF}", "\u25A1\u25A0eo\u00DF", 0},
      {"GEDCOM slash through a letter", "{FC}o", "o\u0338", 0},
      {"sharp s and euro of the library variant", "{C7}{C8}", "\u00DF\u20AC", 0},
      {"unassigned bytes are replaced and counted", "a{80}b{AF}c{FF}d{FD}",
       "a" + fffd + "b" + fffd + "c" + fffd + "d" + fffd, 4},
      {"mark on an unassigned byte", "{E2}{D0}", fffd + "\u0301", 1},
  };
  for (const AnselCase& c : cases) {
    // The counter starts at zero for each case, so the expected numbers hold for one text alone.
    std::size_t replaced = 0;
    const std::string decoded = ansel_to_utf8(test::from_notation(c.ansel), replaced);
    EXPECT_EQ(test::code_points(to_nfc(decoded)), test::code_points(c.utf8)) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

// The decoder's own output, before normal form C: each mark follows its letter,
// in the order written.
TEST(Ansel, MarksAreWrittenAfterTheirLetter) {
  // Each mark has an x of its own, so a wrong table entry shows up as one wrong code point. Normal
  // form C would blur this, as it joins x with U+0307 and with U+0308 into single characters.
  const AnselCase cases[] = {
      {"acute then letter", "{E2}e", "e\u0301", 0},
      {"two marks in their order", "{E8}{E5}a", "a\u0308\u0304", 0},
      {"every mark on x", "{E0}x{E1}x{E2}x{E3}x{E4}x{E5}x{E6}x{E7}x{E8}x{E9}x{EA}x{EB}x{EC}x{ED}x",
       "x\u0309x\u0300x\u0301x\u0302x\u0303x\u0304x\u0306x\u0307x\u0308x\u030Cx\u030Ax\uFE20x\uFE21"
       "x\u0315",
       0},
      {"every mark below on x",
       "{EE}x{EF}x{F0}x{F1}x{F2}x{F3}x{F4}x{F5}x{F6}x{F7}x{F8}x{F9}x{FA}x{FB}x{FE}x",
       "x\u030Bx\u0310x\u0327x\u0328x\u0323x\u0324x\u0325x\u0333x\u0332x\u0326x\u031Cx\u032Ex\uFE22"
       "x\uFE23x\u0313",
       0},
  };
  for (const AnselCase& c : cases) {
    std::size_t replaced = 0;
    EXPECT_EQ(test::code_points(ansel_to_utf8(test::from_notation(c.ansel), replaced)),
              test::code_points(c.utf8))
        << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

TEST(Ansel, AssignedBytes) {
  EXPECT_TRUE(ansel_assigns('A'));
  EXPECT_TRUE(ansel_assigns(0xA1));
  EXPECT_TRUE(ansel_is_mark(0xE2));
  EXPECT_FALSE(ansel_is_mark(0xA1));
  // FD lies between two mark bytes, FC and FE, but is itself unassigned, so a plain range check
  // would get it wrong.
  EXPECT_FALSE(ansel_is_mark(0xFD));
  // The values are held as unsigned so that a failure prints a number and not a raw character; the
  // cast gives the function the byte it takes.
  for (unsigned b : {0x80u, 0x9Fu, 0xA0u, 0xAFu, 0xBBu, 0xC9u, 0xDFu, 0xFDu, 0xFFu}) {
    EXPECT_FALSE(ansel_assigns(static_cast<unsigned char>(b))) << b;
  }
}

}  // namespace
}  // namespace genlist::import
