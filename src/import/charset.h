// Character set of a GEDCOM file: which one it is written in, and decoding the
// whole file to UTF-8 in normal form C before the parser sees it.
#ifndef GENLIST_IMPORT_CHARSET_H
#define GENLIST_IMPORT_CHARSET_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/utf8_facts.h"

namespace genlist::import {

/// The character sets the importer reads.
enum class Charset { kUtf8, kUtf16Le, kUtf16Be, kAnsel, kAscii, kCp1252, kCp437, kLatin1 };

/// What detect_charset decided and why, for warnings.
struct Detection {
  /// The set the file is decoded from.
  Charset charset = Charset::kUtf8;
  /// Bytes of byte-order mark to skip.
  std::size_t bom_size = 0;
  /// The header's CHAR value as written ("" when none).
  std::string declared;
  /// CHAR names a set we do not know: read as UTF-8 (as Windows-1252 when that fails).
  bool declared_unknown = false;
  /// Content contradicted CHAR (valid UTF-8 under CHAR ANSEL, invalid UTF-8 under CHAR UTF-8...).
  bool overridden = false;
  /// CHAR ASCII but bytes of 0x80 and above: the file is read as Windows-1252 instead.
  bool ascii_high_bytes = false;
  /// The header says GEDCOM 7, which is always UTF-8.
  bool gedcom7 = false;
  /// No CHAR line, and bytes above 0x7F that are not UTF-8: ANSEL or Windows-1252 is a guess.
  bool guessed = false;
  /// The byte-order mark the content contradicted ("UTF-16LE"...), "" when none did.
  std::string_view contradicted_mark;
  /// The file is UTF-32 (by its mark or its zero bytes), which is not read.
  bool utf32 = false;
};

/// Decides the set from the byte-order mark, the header's CHAR line and, last, the content,
/// which `judge` (when given) reads once for this and the decoding.
Detection detect_charset(std::string_view bytes, Utf8Judge* judge = nullptr);

/// A line where decoding replaced bytes by U+FFFD, and how many.
struct ReplacedLine {
  /// Number of the line, as the parser counts them.
  std::uint64_t line = 0;
  /// Bytes or sequences replaced on it.
  std::size_t count = 0;
};

/// Counts of what decoding had to change.
struct DecodeStats {
  /// Bytes or sequences that became U+FFFD.
  std::size_t replaced = 0;
  /// The first lines where UTF-8 decoding replaced any (decode_text notes them, at most
  /// kMaxReplacedLines); the counts may fall short of `replaced`.
  std::vector<ReplacedLine> lines;
};

/// The most lines DecodeStats::lines names.
inline constexpr std::size_t kMaxReplacedLines = 20;

/// The whole file (after the BOM) as UTF-8 in normal form C; undecodable bytes become U+FFFD,
/// counted in stats. Throws std::runtime_error when the system's iconv lacks the conversion.
std::string decode_to_utf8(std::string_view bytes, const Detection& how, DecodeStats& stats);

/// As decode_to_utf8, without a copy when the bytes already are UTF-8 in normal form C: a view of
/// bytes (after the BOM) then, else of storage, which receives the decoded text.
std::string_view decode_view(std::string_view bytes, const Detection& how, DecodeStats& stats,
                             std::string& storage, Utf8Judge* judge = nullptr);

/// Name for messages ("ANSEL", "UTF-16LE"...).
std::string_view charset_name(Charset c);

/// A one-line note for the user when detection went against or beyond the header ("" when not).
std::string detection_note(const Detection& how);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_CHARSET_H
