// Unicode text helpers for imported names and notes: normal form C, UTF-8
// validity and repair, and cutting text at a grapheme-cluster boundary.
#ifndef GENLIST_IMPORT_UNICODE_TEXT_H
#define GENLIST_IMPORT_UNICODE_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"

namespace genlist::import {

/// The UTF-8 bytes of U+FFFD, which stands in for what cannot be read.
inline constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

/// The UTF-8 bytes of U+034F COMBINING GRAPHEME JOINER, which normalisation puts into a run of
/// more than kMaxNonStarters combining marks.
inline constexpr std::string_view kGraphemeJoinerUtf8 = "\xCD\x8F";

/// The most combining marks in a row that normal form C sorts as one run.
inline constexpr int kMaxNonStarters = 30;

/// Appends the code point `cp` (at most U+10FFFF) to out as UTF-8.
void append_code_point(char32_t cp, std::string& out);

/// Text in normal form C, with a grapheme joiner before each mark that would make a run of marks
/// longer than kMaxNonStarters (returns the input unchanged, without allocating work, when it is
/// all ASCII).
std::string to_nfc(std::string_view utf8);

/// Appends valid UTF-8 text to out as to_nfc() gives it, normalising only the short runs that
/// need it.
void append_nfc(std::string_view utf8, std::string& out);

/// True when normal form C certainly leaves valid UTF-8 text as it is, judged character by
/// character.
bool nfc_unchanged(std::string_view utf8);

/// True for characters that normal form C never changes and that never compose with what precedes
/// them.
bool nfc_inert(char32_t cp);

/// True when the bytes are valid UTF-8; true when every byte is below 0x80; the length of the
/// leading run of bytes below 0x80: the shared reading of UTF-8.
using genlist::ascii_prefix;
using genlist::is_ascii;
using genlist::valid_utf8;

/// Appends bytes to out with each ill-formed UTF-8 sequence replaced by U+FFFD; returns how many.
std::size_t append_repaired_utf8(std::string_view bytes, std::string& out);

/// Length of the character at s[i] when the output writes a blank for it (a C0 or C1 control,
/// DEL, U+2028, U+2029 or a bidirectional control), else 0.
std::size_t blanked_length(std::string_view s, std::size_t i);

/// True when s from i to its end is the start of a character blanked_length blanks, cut short.
bool blanked_cut_short(std::string_view s, std::size_t i);

/// What utf8_census found in bytes that may not all be UTF-8.
struct Utf8Census {
  /// Well-formed sequences of two to four bytes.
  std::size_t multibyte = 0;
  /// Ill-formed sequences, each counted as append_repaired_utf8 replaces it.
  std::size_t invalid = 0;
};

/// Counts the sequences of `bytes`; the offsets of the first `max_offsets` ill-formed ones are
/// appended to `offsets` when it is given.
Utf8Census utf8_census(std::string_view bytes, std::vector<std::size_t>* offsets = nullptr,
                       std::size_t max_offsets = 0);

/// The longest prefix of at most max_bytes bytes that ends on a grapheme-cluster boundary.
std::size_t cut_to_fit(std::string_view utf8, std::size_t max_bytes);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_UNICODE_TEXT_H
