// Reading HTML text back as the characters it shows.
#include "genlist/html_text.h"

#include <array>
#include <cstdint>

#include "common/utf8.h"

namespace genlist {

namespace {

// Decodes HTML text into code points in one left-to-right pass. The text between '&' and a nearby
// ';' goes to reference(), which answers 0 for whatever it cannot decode. decode_html_text then
// copies just the '&' and resumes at the next byte, so the rest of an unknown reference comes out
// as ordinary characters.
constexpr char32_t kReplacement = 0xFFFD;

// The named references of Latin-1, U+00A0 to U+00FF in order: what a hand-written file uses for
// accents.
constexpr std::array<std::string_view, 96> kLatin1Names{
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

// The character a reference's name (between '&' and ';') stands for, or 0.
char32_t reference(std::string_view name) {
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    std::string_view digits = name.substr(hex ? 2 : 1);
    // Seven digits at most, leading zeros included, keep the sum within 32 bits: seven hex digits
    // reach 0xFFFFFFF.
    if (digits.empty() || digits.size() > 7) return 0;
    std::uint32_t value = 0;
    for (const char c : digits) {
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
        // Setting bit 0x20 lowers the letter's case: 'F' becomes 'f', giving 5 + 10 = 15.
        d = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
      } else {
        return 0;
      }
      value = value * (hex ? 16 : 10) + d;
    }
    // Zero has to be replaced here, since returning 0 would tell the caller that the reference is
    // unknown.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return kReplacement;
    }
    return value;
  }
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "apos") return '\'';
  for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
    // The table's order is its data: "eacute" at index 73 gives 0xA0 + 73 = 0xE9. Case matters, as
    // "Eacute" is another entry.
    if (kLatin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
  }
  return 0;
}

}  // namespace

std::u32string decode_html_text(std::string_view html, bool utf8) {
  std::u32string out;
  // Each step consumes at least one byte and adds one character, so this is room enough.
  out.reserve(html.size());
  std::size_t i = 0;
  while (i < html.size()) {
    const auto b = static_cast<unsigned char>(html[i]);
    if (b == '&') {
      const std::size_t end = html.find(';', i + 1);
      // Names and numbers of references are short; a lone '&' stays as it is.
      if (end != std::string_view::npos && end - i <= 10) {
        const char32_t c = reference(html.substr(i + 1, end - i - 1));
        if (c != 0) {
          out += c;
          // Resuming behind the ';' keeps decoded characters from being decoded again: "&amp;lt;"
          // gives "&lt;".
          i = end + 1;
          continue;
        }
      }
      out += U'&';
      ++i;
    } else if (b < 0x80 || !utf8) {
      // Latin-1 byte values equal their code points.
      out += static_cast<char32_t>(b);
      ++i;
    } else {
      // A malformed sequence is one byte of U+FFFD.
      const Utf8Sequence s =
          utf8_sequence(reinterpret_cast<const unsigned char*>(html.data()) + i, html.size() - i);
      out += s.valid ? s.code_point : kReplacement;
      // Skipping one byte after a failure lets the next byte start a sequence of its own.
      i += s.valid ? s.size : 1;
    }
  }
  return out;
}

}  // namespace genlist
