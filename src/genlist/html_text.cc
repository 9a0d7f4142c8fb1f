// Reading HTML text back as the characters it shows.
#include "genlist/html_text.h"

#include <array>
#include <cstdint>

namespace genlist {

namespace {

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
    if (digits.empty() || digits.size() > 7) return 0;
    std::uint32_t value = 0;
    for (const char c : digits) {
      std::uint32_t d;
      if (c >= '0' && c <= '9') {
        d = static_cast<std::uint32_t>(c - '0');
      } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
        d = static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
      } else {
        return 0;
      }
      value = value * (hex ? 16 : 10) + d;
    }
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
    if (kLatin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
  }
  return 0;
}

// The length of the UTF-8 sequence led by `lead`, or 0 for a byte that leads none.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes the UTF-8 sequence at the start of `s` (its first byte 0x80 or above) into `c`;
// returns the bytes it takes, 1 for a malformed sequence (then `c` is U+FFFD).
std::size_t decode_utf8(std::string_view s, char32_t& c) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = sequence_length(lead);
  c = kReplacement;
  if (length == 0 || s.size() < length) return 1;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 1;
    value = (value << 6) | (b & 0x3F);
  }
  const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 1;
  c = value;
  return length;
}

}  // namespace

std::u32string decode_html_text(std::string_view html, bool utf8) {
  std::u32string out;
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
          i = end + 1;
          continue;
        }
      }
      out += U'&';
      ++i;
    } else if (b < 0x80 || !utf8) {
      out += static_cast<char32_t>(b);
      ++i;
    } else {
      char32_t c;
      i += decode_utf8(html.substr(i), c);
      out += c;
    }
  }
  return out;
}

}  // namespace genlist
