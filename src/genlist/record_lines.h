// One record's lines as its bounded reads stored them, and the text each line shows: the one
// view of a record that every part of genlist reads a field through.
#ifndef GENLIST_RECORD_LINES_H
#define GENLIST_RECORD_LINES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "common/kvr_format.h"

namespace genlist {

/// A set of a record's value lines.
class LineSet {
 public:
  /// No line.
  constexpr LineSet() = default;
  /// These lines.
  constexpr LineSet(std::initializer_list<KvrLine> lines) {
    for (const KvrLine f : lines) bits_ |= bit(f);
  }
  /// Whether line `f` is in the set.
  constexpr bool has(KvrLine f) const { return (bits_ & bit(f)) != 0; }
  /// Whether every line of this set is in `other`.
  constexpr bool within(LineSet other) const { return (bits_ & ~other.bits_) == 0; }
  /// Whether some line of this set is in `other`.
  constexpr bool meets(LineSet other) const { return (bits_ & other.bits_) != 0; }
  /// The lines of both sets.
  constexpr LineSet operator|(LineSet other) const { return LineSet(bits_ | other.bits_); }
  /// The lines from `first` to `last`, both included.
  static constexpr LineSet range(KvrLine first, KvrLine last) {
    std::uint32_t bits = 0;
    for (auto f = static_cast<std::size_t>(first); f <= static_cast<std::size_t>(last); ++f) {
      bits |= std::uint32_t{1} << f;
    }
    return LineSet(bits);
  }

 private:
  constexpr explicit LineSet(std::uint32_t bits) : bits_(bits) {}
  static constexpr std::uint32_t bit(KvrLine f) {
    return std::uint32_t{1} << static_cast<std::size_t>(f);
  }
  std::uint32_t bits_ = 0;
};

/// The lines the listing shows, where the record table keeps each record's place: the
/// identifier, the names, the sex and the birth and death dates.
inline constexpr LineSet kShownLines = [] {
  LineSet s;
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    if (kKvrLines[f].shown) s = s | LineSet{static_cast<KvrLine>(f)};
  }
  return s;
}();

/// Every value line.
inline constexpr LineSet kAllLines = LineSet::range(KvrLine::kId, KvrLine::kSpouse);

/// The bytes of `text` before its first `c`, or all of it: with a zero byte, a slot's text as
/// "%s" shows it.
inline std::string_view before_first(std::string_view text, char c) {
  if (text.empty()) return text;  // an empty view may have no bytes behind it at all
  const void* at = std::memchr(text.data(), c, text.size());
  return at == nullptr
             ? text
             : text.substr(0, static_cast<std::size_t>(static_cast<const char*>(at) - text.data()));
}

/// The text a stored line of field `f` shows: its bytes after the four-byte prefix, without the
/// line feed (which the sex keeps, as the first program's clean-up left it), up to the first
/// zero byte, and for a line that names an individual up to the first blank. `may_hold_zero`
/// false says the caller knows there is no zero byte.
[[gnu::always_inline]] inline std::string_view shown_text(KvrLine f, std::string_view stored,
                                                          bool may_hold_zero = true) {
  constexpr std::size_t kPrefix = 4;
  if (stored.size() <= kPrefix) return {};
  const std::size_t line_feed = f != KvrLine::kSex && stored.back() == '\n' ? 1 : 0;
  const std::string_view text(stored.data() + kPrefix, stored.size() - kPrefix - line_feed);
  if (format(f).identifier) {
    // Identifiers and links are short: one loop for both ends, not a search for each.
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\0') ++end;
    return text.substr(0, end);
  }
  return may_hold_zero ? before_first(text, '\0') : text;
}

/// One record's lines as the bounded reads stored them: a read with limit L keeps a line up to
/// and including its line feed, or its first L - 1 bytes when it is longer.
struct RecordLines {
  /// The stored bytes of the twenty value lines, then of the end line, viewing the data file's
  /// bytes; empty for a line the input ended before, or that the record table was not asked for.
  std::array<std::string_view, kKvrLineCount + 1> line{};
  /// False when the lines from the identifier to the death date hold no zero byte, so that
  /// their texts need not be searched for one.
  bool may_hold_zero = true;

  /// The stored bytes of line `f`.
  std::string_view stored(KvrLine f) const { return line[static_cast<std::size_t>(f)]; }
  /// The stored bytes of the end line.
  std::string_view end_line() const { return line[kKvrLineCount]; }
  /// The text line `f` shows, as shown_text() gives it.
  [[gnu::always_inline]] std::string_view shown(KvrLine f) const {
    return shown_text(f, stored(f), may_hold_zero || f > KvrLine::kDeathDate);
  }
};

}  // namespace genlist

#endif  // GENLIST_RECORD_LINES_H
