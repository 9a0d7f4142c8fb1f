// Splits decoded GEDCOM text into lines, whichever of CR, LF, CR LF or LF CR ends them.
#ifndef GENLIST_IMPORT_LINE_SCANNER_H
#define GENLIST_IMPORT_LINE_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "import/scan_choice.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace genlist::import {

/// Hands out the lines of a text one by one, without their line ends, counting line numbers;
/// `kVector` looks at a line's first 32 bytes with SSE2, its portable twin asks memchr() alone.
template <bool kVector>
class LineScanner {
 public:
  /// Scans `text` from offset `start`, the first line there being number `first_line`;
  /// `no_cr`: the caller knows that no CR follows `start`, which is then not searched for.
  explicit LineScanner(std::string_view text, std::size_t start = 0, std::uint64_t first_line = 1,
                       bool no_cr = false);

  /// The next line (possibly empty); false when the text is used up.
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    if (next_lf_ < pos_) next_lf_ = find(pos_, '\n');
    if (next_cr_ < pos_) next_cr_ = find(pos_, '\r');
    const std::size_t end = next_cr_ < next_lf_ ? next_cr_ : next_lf_;
    line = text_.substr(pos_, end - pos_);
    ++line_;
    pos_ = end;
    if (end < text_.size()) {
      ++pos_;
      // CR LF and LF CR end one line; two of the same kind end two.
      if (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n') &&
          text_[pos_] != text_[end]) {
        ++pos_;
      }
    }
    return true;
  }
  /// Number of the line the last next() returned.
  std::uint64_t line_number() const { return line_; }
  /// Offset where the next line starts.
  std::size_t position() const { return pos_; }
  /// True when no CR follows the offset the scan started from.
  bool no_cr_ahead() const { return next_cr_ == text_.size(); }

 private:
  // Offset of the first `c` at or after `from`, or the text's size.
  // Inlined by force: with a walk for each twin the compiler stopped doing so, and each line
  // paid for a call.
  [[gnu::always_inline]] std::size_t find(std::size_t from, char c) const {
    if (from >= text_.size()) return text_.size();
#ifdef __SSE2__
    // Most lines are short: the first 32 bytes are looked at here, memchr() only for the rest,
    // which spares a call for each line.
    if (kVector && text_.size() - from >= 32) {
      const auto* p = reinterpret_cast<const __m128i*>(text_.data() + from);
      const __m128i want = _mm_set1_epi8(c);
      const auto lo =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p), want)));
      const auto hi =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(p + 1), want)));
      const unsigned mask = lo | (hi << 16);
      if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(mask));
      from += 32;
    }
#endif
    const void* hit = std::memchr(text_.data() + from, c, text_.size() - from);
    return hit == nullptr ? text_.size()
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
  }

  std::string_view text_;
  std::size_t pos_;
  // The next CR and LF at or after pos_ (or the text's size): each is searched again only once
  // passed, so a file with one kind of line end never pays for the other.
  std::size_t next_cr_ = 0;
  std::size_t next_lf_ = 0;
  std::uint64_t line_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_LINE_SCANNER_H
