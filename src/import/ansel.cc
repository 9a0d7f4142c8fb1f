// ANSEL to UTF-8: a table for the bytes 0xA1-0xFE, and reordering of the
// combining marks, which ANSEL writes before their base letter and Unicode after.
#include "import/ansel.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "import/gedcom_line.h"
#include "import/unicode_text.h"

namespace genlist::import {
namespace {

constexpr char32_t kNone = 0;

// Code point of each byte from 0x80; kNone where the set assigns nothing.
// 0xE0-0xFE are combining marks; see is_mark.
constexpr std::array<char32_t, 128> kHigh = [] {
  std::array<char32_t, 128> t{};
  auto set = [&t](unsigned byte, char32_t cp) { t[byte - 0x80] = cp; };
  set(0xA1, 0x0141);  // L with stroke
  set(0xA2, 0x00D8);  // O with stroke
  set(0xA3, 0x0110);  // D with stroke
  set(0xA4, 0x00DE);  // thorn
  set(0xA5, 0x00C6);  // AE
  set(0xA6, 0x0152);  // OE
  set(0xA7, 0x02B9);  // soft sign (prime)
  set(0xA8, 0x00B7);  // middle dot
  set(0xA9, 0x266D);  // music flat
  set(0xAA, 0x00AE);  // registered (patent mark)
  set(0xAB, 0x00B1);  // plus-minus
  set(0xAC, 0x01A0);  // O with horn
  set(0xAD, 0x01AF);  // U with horn
  set(0xAE, 0x02BC);  // alif
  set(0xB0, 0x02BB);  // ayn
  set(0xB1, 0x0142);  // l with stroke
  set(0xB2, 0x00F8);  // o with stroke
  set(0xB3, 0x0111);  // d with stroke
  set(0xB4, 0x00FE);  // thorn
  set(0xB5, 0x00E6);  // ae
  set(0xB6, 0x0153);  // oe
  set(0xB7, 0x02BA);  // hard sign (double prime)
  set(0xB8, 0x0131);  // dotless i
  set(0xB9, 0x00A3);  // pound sign
  set(0xBA, 0x00F0);  // eth
  set(0xBC, 0x01A1);  // o with horn
  set(0xBD, 0x01B0);  // u with horn
  set(0xBE, 0x25A1);  // empty box (GEDCOM addition)
  set(0xBF, 0x25A0);  // black box (GEDCOM addition)
  set(0xC0, 0x00B0);  // degree sign
  set(0xC1, 0x2113);  // script l
  set(0xC2, 0x2117);  // sound recording copyright
  set(0xC3, 0x00A9);  // copyright
  set(0xC4, 0x266F);  // music sharp
  set(0xC5, 0x00BF);  // inverted question mark
  set(0xC6, 0x00A1);  // inverted exclamation mark
  // The library variant of the set later gave 0xC7 and 0xC8 these meanings and
  // nothing else uses them; reading them beats a replacement mark in a name.
  set(0xC7, 0x00DF);  // sharp s
  set(0xC8, 0x20AC);  // euro sign
  // GEDCOM additions: midline e and o have no Unicode form; the plain letter
  // keeps the name readable and searchable.
  set(0xCD, 0x0065);
  set(0xCE, 0x006F);
  set(0xCF, 0x00DF);  // sharp s (GEDCOM addition)
  set(0xE0, 0x0309);  // hook above (low rising tone)
  set(0xE1, 0x0300);  // grave
  set(0xE2, 0x0301);  // acute
  set(0xE3, 0x0302);  // circumflex
  set(0xE4, 0x0303);  // tilde
  set(0xE5, 0x0304);  // macron
  set(0xE6, 0x0306);  // breve
  set(0xE7, 0x0307);  // dot above
  set(0xE8, 0x0308);  // diaeresis (umlaut)
  set(0xE9, 0x030C);  // caron (hacek)
  set(0xEA, 0x030A);  // ring above
  set(0xEB, 0xFE20);  // ligature, left half
  set(0xEC, 0xFE21);  // ligature, right half
  set(0xED, 0x0315);  // high comma, off centre
  set(0xEE, 0x030B);  // double acute
  set(0xEF, 0x0310);  // candrabindu
  set(0xF0, 0x0327);  // cedilla
  set(0xF1, 0x0328);  // right hook (ogonek)
  set(0xF2, 0x0323);  // dot below
  set(0xF3, 0x0324);  // double dot below
  set(0xF4, 0x0325);  // circle below
  set(0xF5, 0x0333);  // double underscore
  set(0xF6, 0x0332);  // underscore
  set(0xF7, 0x0326);  // left hook (comma below)
  set(0xF8, 0x031C);  // right cedilla
  set(0xF9, 0x032E);  // half circle below (upadhmaniya)
  set(0xFA, 0xFE22);  // double tilde, left half
  set(0xFB, 0xFE23);  // double tilde, right half
  set(0xFC, 0x0338);  // slash through the letter (GEDCOM addition)
  set(0xFE, 0x0313);  // high comma, centred
  return t;
}();

// Length of a line end followed by a CONC line's start ("\r\n2 CONC ") at p[i] when a
// character follows it on that line, else 0. The line is read as the importer reads every line.
std::size_t continuation_length(std::string_view bytes, std::size_t i) {
  std::size_t k = i;
  while (k < bytes.size() && (bytes[k] == '\r' || bytes[k] == '\n')) ++k;
  if (k == i) return 0;
  const std::size_t end = std::min(bytes.find_first_of("\r\n", k), bytes.size());
  GedcomLine l;
  if (parse_gedcom_line(bytes.substr(k, end - k), l) != LineKind::kLine ||
      l.code != tag_code("CONC") || l.value.empty()) {
    return 0;
  }
  const auto first = static_cast<unsigned char>(l.value[0]);
  return first >= 0x20 && first != 0x7F
             ? static_cast<std::size_t>(l.value.data() - bytes.data()) - i
             : 0;
}

}  // namespace

bool ansel_assigns(unsigned char byte) {
  return byte < 0x80 || kHigh[byte - 0x80] != kNone;
}

bool ansel_is_mark(unsigned char byte) {
  return byte >= 0xE0 && ansel_assigns(byte);
}

std::string ansel_to_utf8(std::string_view bytes, std::size_t& replaced) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string marks;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      const std::size_t run = i + ascii_prefix(bytes.substr(i));
      out.append(bytes.substr(i, run - i));
      i = run;
      continue;
    }
    marks.clear();
    for (;;) {
      while (i < n && ansel_is_mark(p[i])) marks += static_cast<char>(p[i++]);
      // Writers split long values with CONC lines anywhere, even between a
      // mark and its letter: the marks then go after the letter on the next
      // line, so the value comes out right once the pieces are joined.
      const std::size_t conc = continuation_length(bytes, i);
      if (conc == 0) break;
      out.append(bytes.substr(i, conc));
      i += conc;
    }
    // The base is the next character. Marks with none (end of text, or a
    // control such as the line end, which must stay where it is) sit on a
    // space, the usual carrier of a lone combining mark.
    if (i == n || p[i] < 0x20 || p[i] == 0x7F) {
      out += ' ';
    } else if (p[i] < 0x80) {
      out += static_cast<char>(p[i++]);
    } else {
      const char32_t cp = kHigh[p[i] - 0x80];
      if (cp == kNone) {
        out.append(kReplacementUtf8);
        ++replaced;
      } else {
        append_code_point(cp, out);
      }
      ++i;
    }
    for (char m : marks) append_code_point(kHigh[static_cast<unsigned char>(m) - 0x80], out);
  }
  return out;
}

}  // namespace genlist::import
