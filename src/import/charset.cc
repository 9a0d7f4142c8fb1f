// Character set detection from the byte-order mark, the header and the
// content, and whole-file decoding to UTF-8 with iconv, the ANSEL table and
// utf8proc.
#include "import/charset.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "common/diagnostics.h"
#include "import/ansel.h"
#include "import/ascii_case.h"
#include "import/gedcom_header.h"
#include "import/unicode_text.h"

namespace genlist::import {
namespace {

// How much of the file the header is looked for in; HEAD records are short,
// but some carry long copyright notes before CHAR.
constexpr std::size_t kHeaderScanLimit = 1 << 20;

struct Named {
  bool known = false;
  bool unicode = false;  // UTF-8, or a name of the 16-bit form
  Charset charset = Charset::kUtf8;
};

// The names real files write, compared without case, spaces, dashes, underscores or dots.
Named classify(std::string_view declared) {
  std::string key;
  for (char c : declared) {
    if (c != ' ' && c != '-' && c != '_' && c != '.') key += ascii_upper(c);
  }
  struct Entry {
    std::string_view key;
    Charset charset;
  };
  static constexpr Entry kNames[] = {
      {"UTF8", Charset::kUtf8},          {"UNICODE", Charset::kUtf16Le},
      {"UTF16", Charset::kUtf16Le},      {"UTF16LE", Charset::kUtf16Le},
      {"UTF16BE", Charset::kUtf16Be},    {"UCS2", Charset::kUtf16Le},
      {"ANSEL", Charset::kAnsel},        {"ASCII", Charset::kAscii},
      {"USASCII", Charset::kAscii},      {"ANSI", Charset::kCp1252},
      {"WINDOWS1252", Charset::kCp1252}, {"CP1252", Charset::kCp1252},
      {"WIN1252", Charset::kCp1252},     {"IBMPC", Charset::kCp437},
      {"IBM437", Charset::kCp437},       {"CP437", Charset::kCp437},
      {"ISO88591", Charset::kLatin1},    {"ISO8859", Charset::kLatin1},
      {"LATIN1", Charset::kLatin1},      {"ISOLATIN1", Charset::kLatin1},
  };
  for (const Entry& e : kNames) {
    if (key == e.key) {
      const bool unicode = e.charset == Charset::kUtf8 || e.charset == Charset::kUtf16Le ||
                           e.charset == Charset::kUtf16Be;
      return {true, unicode, e.charset};
    }
  }
  return {};
}

// The low bytes of the first UTF-16 units, enough to read the header.
std::string ascii_of_utf16(std::string_view body, bool little_endian) {
  std::string text;
  const std::size_t units = std::min(body.size(), kHeaderScanLimit) / 2;
  text.reserve(units);
  for (std::size_t u = 0; u < units; ++u) {
    const auto a = static_cast<unsigned char>(body[2 * u]);
    const auto b = static_cast<unsigned char>(body[2 * u + 1]);
    const unsigned char lo = little_endian ? a : b;
    const unsigned char hi = little_endian ? b : a;
    text += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '?';
  }
  return text;
}

// How 8-bit text reads as ANSEL, whose combining marks come before their letter.
struct AnselEvidence {
  // Marks with a letter after them.
  std::size_t good = 0;
  // Bytes the set leaves unassigned, and marks with a blank, a line end or punctuation after
  // them, where a Windows-1252 letter such as the 0xEB of "Zo\xEB /M\xFCller/" has one.
  std::size_t bad = 0;
};

AnselEvidence ansel_evidence(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  AnselEvidence e;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (p[i] < 0x80) continue;
    if (!ansel_assigns(p[i])) {
      ++e.bad;
    } else if (ansel_is_mark(p[i])) {
      if (i + 1 == bytes.size() || (p[i + 1] < 0x80 && !letter(p[i + 1]))) {
        ++e.bad;
      } else {
        ++e.good;
      }
    }
  }
  return e;
}

iconv_t open_iconv(const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  // iconv_open reports failure as the value (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    throw std::runtime_error(std::string("no conversion from ") + from +
                             " to UTF-8 in this system's iconv");
  }
  return cd;
}

// UTF-8 for each byte 0x80-0xFF of a single-byte set, "" where the set has
// none. Asking iconv once per byte and then looking bytes up is the same
// conversion as feeding it the file, and avoids a call per accented letter.
using ByteTable = std::array<std::string, 128>;

ByteTable byte_table(const char* from) {
  ByteTable table;
  iconv_t cd = open_iconv(from);
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    char in = static_cast<char>(b);
    char out[8];
    char* ip = &in;
    char* op = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    if (iconv(cd, &ip, &in_left, &op, &out_left) != static_cast<std::size_t>(-1)) {
      table[b - 0x80].assign(out, sizeof out - out_left);
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return table;
}

const ByteTable& table_for(Charset c) {
  static const ByteTable cp1252 = byte_table("WINDOWS-1252");
  static const ByteTable cp437 = byte_table("IBM437");
  static const ByteTable latin1 = byte_table("ISO-8859-1");
  switch (c) {
    case Charset::kCp437:
      return cp437;
    case Charset::kLatin1:
      return latin1;
    default:
      return cp1252;
  }
}

// No character of these sets decomposes or composes with a neighbour, so
// their UTF-8 is already in normal form C.
void decode_single_byte(std::string_view body, const ByteTable& table, std::string& out,
                        std::size_t& replaced) {
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  std::size_t i = 0;
  while (i < body.size()) {
    const std::size_t run = i + ascii_prefix(body.substr(i));
    out.append(body.substr(i, run - i));
    if (run == body.size()) break;
    const std::string& mapped = table[p[run] - 0x80];
    if (mapped.empty()) {
      out.append(kReplacementUtf8);
      ++replaced;
    } else {
      out.append(mapped);
    }
    i = run + 1;
  }
}

void decode_utf16(std::string_view body, bool little_endian, std::string& out,
                  std::size_t& replaced) {
  iconv_t cd = open_iconv(little_endian ? "UTF-16LE" : "UTF-16BE");
  std::array<char, 1 << 16> buffer;
  // iconv's input pointer is not const, but it only reads through it.
  char* in = const_cast<char*>(body.data());
  std::size_t in_left = body.size();
  while (in_left > 0) {
    char* op = buffer.data();
    std::size_t out_left = buffer.size();
    const std::size_t r = iconv(cd, &in, &in_left, &op, &out_left);
    const int error = errno;
    out.append(buffer.data(), buffer.size() - out_left);
    if (r != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    out.append(kReplacementUtf8);
    ++replaced;
    if (error != EILSEQ) break;  // EINVAL: the text ends inside a character
    const std::size_t skip = std::min<std::size_t>(2, in_left);
    in += skip;
    in_left -= skip;
  }
  iconv_close(cd);
}

}  // namespace

Detection detect_charset(std::string_view bytes, Utf8Judge* judge) {
  Detection d;
  auto byte = [&bytes](std::size_t i) {
    return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
  };
  // UTF-32 first: its little-endian mark begins as UTF-16's does. Without a mark, each of the
  // ASCII characters "0 HEAD" begins with has three zero bytes.
  if ((byte(0) == 0xFF && byte(1) == 0xFE && byte(2) == 0 && byte(3) == 0) ||
      (byte(0) == 0 && byte(1) == 0 && byte(2) == 0xFE && byte(3) == 0xFF) ||
      (byte(0) != 0 && byte(1) == 0 && byte(2) == 0 && byte(3) == 0 && byte(4) != 0 &&
       byte(5) == 0 && byte(6) == 0 && byte(7) == 0) ||
      (byte(0) == 0 && byte(1) == 0 && byte(2) == 0 && byte(3) != 0 && byte(4) == 0 &&
       byte(5) == 0 && byte(6) == 0 && byte(7) != 0)) {
    d.utf32 = true;
    return d;
  }
  bool utf8_mark = false;
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    utf8_mark = true;
    d.bom_size = 3;
  } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
    d.charset = Charset::kUtf16Le;
    d.bom_size = 2;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    d.charset = Charset::kUtf16Be;
    d.bom_size = 2;
  }
  // The content, not the mark, decides between 8-bit text and UTF-16: a GEDCOM file begins with
  // ASCII, which UTF-16 writes with a zero byte in every unit and 8-bit text never does.
  bool wide = d.bom_size == 2;
  const std::size_t at = d.bom_size;
  auto zero_free = [&](std::size_t from) {
    return bytes.size() >= from + 4 && byte(from) != 0 && byte(from + 1) != 0 &&
           byte(from + 2) != 0 && byte(from + 3) != 0;
  };
  if (wide && zero_free(at)) {
    wide = false;
    d.contradicted_mark = charset_name(d.charset);
  } else if (!wide) {
    std::size_t from = at;
    if (utf8_mark && ((byte(at) == 0xFF && byte(at + 1) == 0xFE) ||
                      (byte(at) == 0xFE && byte(at + 1) == 0xFF))) {
      from += 2;  // a UTF-16 mark behind the UTF-8 one
    }
    if (bytes.size() >= from + 4 && byte(from + 1) == 0 && byte(from + 3) == 0 && byte(from) != 0 &&
        byte(from + 2) != 0) {
      wide = true;
      d.charset = Charset::kUtf16Le;  // "0\0 \0H\0..."
    } else if (bytes.size() >= from + 4 && byte(from) == 0 && byte(from + 2) == 0 &&
               byte(from + 1) != 0 && byte(from + 3) != 0) {
      wide = true;
      d.charset = Charset::kUtf16Be;  // "\0" "0\0 \0H..."
    }
    if (wide) {
      d.bom_size = from;
      if (utf8_mark) d.contradicted_mark = "UTF-8";
    }
  }
  const std::string_view body = bytes.substr(d.bom_size);
  auto valid = [&] { return judge != nullptr ? judge->facts(body).valid : valid_utf8(body); };
  auto ascii = [&] { return judge != nullptr ? judge->facts(body).ascii : is_ascii(body); };
  const GedcomHeader facts =
      wide ? read_gedcom_header(ascii_of_utf16(body, d.charset == Charset::kUtf16Le))
           : read_gedcom_header(body.substr(0, std::min(body.size(), kHeaderScanLimit)));
  d.declared = facts.charset;
  d.gedcom7 = facts.gedcom7;
  const Named named = classify(d.declared);
  d.declared_unknown = !d.declared.empty() && !named.known;

  if (wide) {
    d.overridden = named.known && !named.unicode;
    return d;
  }
  if (d.gedcom7 && !utf8_mark) {
    d.charset = Charset::kUtf8;
    d.overridden = named.known && !named.unicode;
    return d;
  }
  // Files without CHAR are ANSEL by the GEDCOM 5.5 default; an unknown name
  // is most likely some UTF-8 writer's spelling.
  Charset want = Charset::kAnsel;
  if (utf8_mark) {
    want = Charset::kUtf8;
  } else if (!d.declared.empty()) {
    want = named.known && !named.unicode ? named.charset : Charset::kUtf8;
  }
  d.charset = want;
  if (utf8_mark) {
    // The mark outweighs the header, as long as the content bears it out.
    d.charset = Charset::kUtf8;
    d.overridden = named.known && !named.unicode;
    if (!valid()) {
      const Utf8Census census = utf8_census(body);
      if (census.invalid > census.multibyte) {
        d.charset = Charset::kCp1252;
        d.overridden = false;
        d.contradicted_mark = "UTF-8";
      }
    }
    return d;
  }
  if (ascii()) return d;  // every set reads ASCII alike
  if (valid()) {
    // Multibyte sequences that all check out are far too unlikely by chance.
    d.charset = Charset::kUtf8;
    d.overridden = named.known && !named.unicode;
    return d;
  }
  if (want == Charset::kUtf8) {
    // A file saved again in an 8-bit code page after the header was written has hardly a valid
    // multi-byte sequence; a UTF-8 file with a stray 8-bit byte has many. Only the first is
    // read as Windows-1252, so that one bad byte garbles nothing but itself.
    const Utf8Census census = utf8_census(body);
    if (census.invalid > census.multibyte) {
      d.charset = Charset::kCp1252;
      d.overridden = named.known;
    }
  } else if (want == Charset::kAscii) {
    // Declared ASCII with accented letters: users expect the letters, and
    // Windows-1252 is what such files are written in.
    d.charset = Charset::kCp1252;
    d.ascii_high_bytes = true;
    d.overridden = true;
  } else if (d.declared.empty()) {
    // Without a header's word, anything ANSEL cannot mean tips the guess.
    d.guessed = true;
    if (ansel_evidence(body).bad != 0) d.charset = Charset::kCp1252;
  } else if (want == Charset::kAnsel) {
    // Declared ANSEL: the file keeps it unless what cannot be ANSEL is as common as what reads
    // well, so a stray byte in a true ANSEL file garbles nothing but itself.
    const AnselEvidence e = ansel_evidence(body);
    if (e.bad != 0 && e.bad >= e.good) {
      d.charset = Charset::kCp1252;
      d.overridden = true;
    }
  }
  return d;
}

std::string_view decode_view(std::string_view bytes, const Detection& how, DecodeStats& stats,
                             std::string& storage, Utf8Judge* judge) {
  const std::string_view body = bytes.substr(std::min(how.bom_size, bytes.size()));
  storage.clear();
  const bool wide = how.charset == Charset::kUtf16Le || how.charset == Charset::kUtf16Be;
  // Every 8-bit set reads ASCII as itself: the usual big file is passed on as it is.
  if (!wide && (judge != nullptr ? judge->facts(body).ascii : is_ascii(body))) return body;
  switch (how.charset) {
    case Charset::kUtf8:
      if (judge != nullptr ? judge->facts(body).valid : valid_utf8(body)) {
        if (judge != nullptr ? judge->facts(body).nfc : nfc_unchanged(body)) return body;
        storage.reserve(body.size());
        append_nfc(body, storage);
      } else {
        std::string repaired;
        repaired.reserve(body.size() + body.size() / 16);
        stats.replaced += append_repaired_utf8(body, repaired);
        storage.reserve(repaired.size());
        append_nfc(repaired, storage);
      }
      break;
    case Charset::kUtf16Le:
    case Charset::kUtf16Be: {
      std::string utf8;
      utf8.reserve(body.size());
      decode_utf16(body, how.charset == Charset::kUtf16Le, utf8, stats.replaced);
      storage.reserve(utf8.size());
      append_nfc(utf8, storage);
      break;
    }
    case Charset::kAnsel: {
      const std::string utf8 = ansel_to_utf8(body, stats.replaced);
      storage.reserve(utf8.size());
      append_nfc(utf8, storage);
      break;
    }
    case Charset::kAscii:
      // Only reached when the caller insists on ASCII: detection reads such
      // files as Windows-1252.
      storage.reserve(body.size() + body.size() / 8);
      for (char c : body) {
        if (static_cast<unsigned char>(c) < 0x80) {
          storage += c;
        } else {
          storage.append(kReplacementUtf8);
          ++stats.replaced;
        }
      }
      break;
    case Charset::kCp1252:
    case Charset::kCp437:
    case Charset::kLatin1:
      storage.reserve(body.size() + body.size() / 8);
      decode_single_byte(body, table_for(how.charset), storage, stats.replaced);
      break;
  }
  return storage;
}

std::string decode_to_utf8(std::string_view bytes, const Detection& how, DecodeStats& stats) {
  std::string storage;
  const std::string_view text = decode_view(bytes, how, stats, storage);
  if (text.data() == storage.data()) return storage;
  return std::string(text);
}

std::string_view charset_name(Charset c) {
  switch (c) {
    case Charset::kUtf8:
      return "UTF-8";
    case Charset::kUtf16Le:
      return "UTF-16LE";
    case Charset::kUtf16Be:
      return "UTF-16BE";
    case Charset::kAnsel:
      return "ANSEL";
    case Charset::kAscii:
      return "ASCII";
    case Charset::kCp1252:
      return "Windows-1252";
    case Charset::kCp437:
      return "IBM437";
    case Charset::kLatin1:
      return "ISO-8859-1";
  }
  return "unknown";
}

std::string detection_note(const Detection& how) {
  const std::string name(charset_name(how.charset));
  if (!how.contradicted_mark.empty()) {
    return "the file begins with a " + std::string(how.contradicted_mark) +
           " byte-order mark but the content is " + name + "; reading it as " + name;
  }
  if (how.ascii_high_bytes) {
    return "header says CHAR " + clipped(how.declared) +
           " but the file has non-ASCII bytes; reading it as " + name;
  }
  if (how.overridden) {
    return "header says CHAR " + clipped(how.declared) + " but the content is " + name +
           "; reading it as " + name;
  }
  if (how.guessed) {
    return "the header has no CHAR line and the file is not UTF-8; reading it as " + name;
  }
  if (how.declared_unknown) {
    return "unknown character set CHAR " + clipped(how.declared) + "; reading the file as " + name;
  }
  return "";
}

}  // namespace genlist::import
