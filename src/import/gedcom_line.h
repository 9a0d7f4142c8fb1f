// One GEDCOM line taken apart: level, cross-reference identifier, tag and value.
#ifndef GENLIST_IMPORT_GEDCOM_LINE_H
#define GENLIST_IMPORT_GEDCOM_LINE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/ascii_case.h"

namespace genlist::import {

/// A tag's first eight bytes, in capitals, as one number: tags compare as integers (no tag the
/// importer looks for is longer; a longer tag never equals one of them) and in any case, as
/// files write them ("1 name" is a NAME). Every comparison of tags goes through this code;
/// consteval, since at -O2 the compiler left some of these codes to be computed at run time.
consteval std::uint64_t tag_code(std::string_view tag) {
  std::uint64_t code = 0;
  for (std::size_t i = 0; i < tag.size() && i < 8; ++i) {
    code |= static_cast<std::uint64_t>(static_cast<unsigned char>(ascii_upper(tag[i]))) << (8 * i);
  }
  return code;
}

/// The parts of one line, as views into it.
struct GedcomLine {
  /// Depth below the record's level-0 line.
  int level = 0;
  /// The line's own identifier without its @s ("I12" of "0 @I12@ INDI"), or empty.
  std::string_view xref;
  /// The tag, as written.
  std::string_view tag;
  /// tag_code(tag).
  std::uint64_t code = 0;
  /// Everything after the one blank that follows the tag, as written.
  std::string_view value;
};

/// `v` without the blanks and tabs around it, which separate the parts of a line.
constexpr std::string_view trim(std::string_view v) {
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
  return v;
}

/// What parse_gedcom_line() found.
enum class LineKind { kLine, kBlank, kBroken };

/// Deepest level a line may have; files never come near it, and it keeps levels small numbers.
inline constexpr int kMaxLevel = 99;

/// Each byte a tag may have (letters, digits, the underscore of extension tags), in capitals.
inline constexpr std::array<unsigned char, 256> kTagBytes = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      t[static_cast<std::size_t>(c)] =
          static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
    }
  }
  return t;
}();

/// The level of a line that parse_gedcom_line() reads as a line of level 1 to 9 without an
/// identifier (one digit, one blank and a tag ending with a blank, a tab or the line), with
/// `tag_end` set to where its tag ends; 0 for any other line (which may still be one).
[[gnu::always_inline]] inline int usual_level(std::string_view line, std::size_t& tag_end) {
  if (line.size() < 3 || line[0] < '1' || line[0] > '9' || line[1] != ' ' ||
      kTagBytes[static_cast<unsigned char>(line[2])] == 0) {
    return 0;
  }
  std::size_t i = 3;
  // Four-byte tags (NAME, BIRT, DATE...) in one go.
  if (line.size() >= 6 && kTagBytes[static_cast<unsigned char>(line[3])] != 0 &&
      kTagBytes[static_cast<unsigned char>(line[4])] != 0 &&
      kTagBytes[static_cast<unsigned char>(line[5])] != 0) {
    i = 6;
  }
  while (i < line.size() && kTagBytes[static_cast<unsigned char>(line[i])] != 0) ++i;
  if (i < line.size() && line[i] != ' ' && line[i] != '\t') return 0;
  tag_end = i;
  return line[0] - '0';
}

/// Reads a record's usual first line, one digit, one blank, an identifier, one blank and a tag
/// ("0 @I12@ INDI"), as parse_gedcom_line() reads it; false for any other line.
bool read_record_line(std::string_view line, GedcomLine& out);

/// parse_gedcom_line() without its shortcut for the usual line; the same result, for the tests.
LineKind parse_gedcom_line_general(std::string_view line, GedcomLine& out);

/// Reads the usual line, a one-digit level, one blank and a tag without an identifier, as
/// parse_gedcom_line() reads it; false for any other line (which may still be one).
[[gnu::always_inline]] inline bool read_usual_line(std::string_view line, GedcomLine& out) {
  // Nearly every line is of this form: read straight through, as the general reading reads
  // it, in a fraction of the general reading's instructions (docs/performance.md,
  // genlist-import against its I/O floor).
  const char* const s = line.data();
  const std::size_t n = line.size();
  auto tag_byte = [s](std::size_t i) -> std::uint64_t {
    return kTagBytes[static_cast<unsigned char>(s[i])];
  };
  if (n < 3 || s[0] < '0' || s[0] > '9' || s[1] != ' ' || tag_byte(2) == 0) return false;
  std::uint64_t code = 0;
  std::size_t i = 2;
  // Tags of three and four bytes (SEX, NAME, DATE...) in one go, longer ones byte by byte.
  const std::uint64_t b3 = n > 3 ? tag_byte(3) : 0, b4 = n > 4 ? tag_byte(4) : 0;
  const std::uint64_t b5 = n > 5 ? tag_byte(5) : 0;
  if (b3 != 0 && b4 != 0 && b5 == 0) {
    code = tag_byte(2) | b3 << 8 | b4 << 16;
    i = 5;
  } else if (b3 != 0 && b4 != 0 && (n == 6 || (n > 6 && tag_byte(6) == 0))) {
    code = tag_byte(2) | b3 << 8 | b4 << 16 | b5 << 24;
    i = 6;
  } else {
    for (; i < n && i < 10; ++i) {
      const std::uint64_t c = tag_byte(i);
      if (c == 0) break;
      code |= c << (8 * (i - 2));
    }
    while (i < n && tag_byte(i) != 0) ++i;
  }
  if (i < n && s[i] != ' ' && s[i] != '\t') return false;
  out.level = s[0] - '0';
  out.xref = {};
  out.tag = std::string_view(s + 2, i - 2);
  out.code = code;
  if (i < n) ++i;  // the one delimiter; further blanks belong to the value
  out.value = std::string_view(s + i, n - i);
  return true;
}

/// Takes a line apart; leading blanks and tabs (indented files) are allowed. kBlank for a line
/// of only white space, kBroken for one that is not "LEVEL [@XREF@] TAG [VALUE]".
inline LineKind parse_gedcom_line(std::string_view line, GedcomLine& out) {
  return read_usual_line(line, out) ? LineKind::kLine : parse_gedcom_line_general(line, out);
}

/// Takes a line apart as the importer reads every line: parse_gedcom_line(), a record's usual
/// first line ("0 @I12@ INDI") read straight through as well. `general` reads every line the
/// general way, with the same result (for the tests and fuzzers that compare).
[[gnu::always_inline]] inline LineKind read_line(std::string_view raw, GedcomLine& out,
                                                 bool general) {
  if (!general && read_usual_line(raw, out)) return LineKind::kLine;
  // Read into a line of its own: handed to a call, `out` would go through memory even on the
  // usual path, where its parts stay in registers.
  GedcomLine other;
  const LineKind kind = !general && raw.size() > 2 && raw[2] == '@' && read_record_line(raw, other)
                            ? LineKind::kLine
                            : parse_gedcom_line_general(raw, other);
  out = other;
  return kind;
}

/// When `value` is a pointer ("@F3@", blanks around allowed) sets `xref` to its identifier
/// without @s and returns true.
bool pointer_value(std::string_view value, std::string_view& xref);

/// Appends a value with its escaped at signs undone to `out` (anything with
/// append(std::string_view)): every "@@" in GEDCOM 5, only a leading one in GEDCOM 7.
template <class Out>
void append_unescaped(std::string_view value, bool gedcom7, Out& out) {
  if (gedcom7) {
    if (value.substr(0, 2) == "@@") value.remove_prefix(1);
    out.append(value);
    return;
  }
  for (std::size_t at = value.find("@@"); at != std::string_view::npos; at = value.find("@@")) {
    out.append(value.substr(0, at + 1));
    value.remove_prefix(at + 2);
  }
  out.append(value);
}

/// Writes a blank for each character the output blanks (see blanked_length) and drops zero
/// bytes, as the data file gets them.
void blank_controls(std::string& value);

/// The level a line is read at: a level that jumps more than one below the previous line's is
/// taken as the next level down, so its lines stay with the structure above them.
inline int clamp_level(int previous, int level) {
  return level > previous + 1 ? previous + 1 : level;
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_LINE_H
