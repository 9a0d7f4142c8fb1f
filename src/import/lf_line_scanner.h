// Splits text that has no CR into lines, finding the line feeds of 64 bytes at a time. Most
// lines are short, so one block serves four of them (docs/performance.md, genlist-import
// against its I/O floor).
#ifndef GENLIST_IMPORT_LF_LINE_SCANNER_H
#define GENLIST_IMPORT_LF_LINE_SCANNER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "import/scan_choice.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace genlist::import {

/// LineScanner for a text with no CR after `start`: the same lines and line numbers, its line
/// feeds read from one 64-bit mask a block of 64 bytes instead of one search a line; `kVector`
/// makes the mask with SSE2, its portable twin byte by byte.
template <bool kVector>
class LfLineScanner {
 public:
  /// Scans `text` from offset `start` to offset `end` (or its end), the first line there being
  /// number `first_line`. Bytes of `text` past `end` may be read, never taken.
  explicit LfLineScanner(std::string_view text, std::size_t start = 0, std::uint64_t first_line = 1,
                         std::size_t end = std::string_view::npos)
      : text_(text),
        end_(end < text.size() ? end : text.size()),
        pos_(start),
        block_(start),
        line_(first_line - 1) {
    if constexpr (kVector) note_vector_scan();
    if (start < end_) mask_ = lf_mask(start);
  }

  /// The next line (possibly empty); false when the text is used up. Inlined by force: with a
  /// walk for each twin the compiler stopped doing so, and every line paid for a call.
  [[gnu::always_inline]] bool next(std::string_view& line) {
    if (pos_ >= end_) return false;
    while (mask_ == 0) {
      block_ += 64;
      if (block_ >= end_) {
        line = text_.substr(pos_, end_ - pos_);
        ++line_;
        pos_ = end_;
        return true;
      }
      mask_ = lf_mask(block_);
    }
    const std::size_t end = block_ + static_cast<std::size_t>(__builtin_ctzll(mask_));
    mask_ &= mask_ - 1;
    // A view made directly: pos_ <= end < end_ <= the text's size, so substr()'s checks, a
    // compare and a minimum a line, are never wanted.
    line = std::string_view(text_.data() + pos_, end - pos_);
    ++line_;
    pos_ = end + 1;
    return true;
  }
  /// Number of the line the last next() returned.
  std::uint64_t line_number() const { return line_; }
  /// Offset where the next line starts.
  std::size_t position() const { return pos_; }

 private:
  // Bit i set when text_[from + i] is a line feed, for the bytes before end_ among the 64 there.
  std::uint64_t lf_mask(std::size_t from) const {
    const char* p = text_.data() + from;
    const std::size_t left = text_.size() - from;
    char tail[64];
    if (left < 64) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, p, left);
      p = tail;
    }
    const std::size_t taken = end_ - from;
    const std::uint64_t keep = taken < 64 ? (std::uint64_t{1} << taken) - 1 : ~std::uint64_t{0};
#ifdef __SSE2__
    if constexpr (kVector) {
      const __m128i lf = _mm_set1_epi8('\n');
      std::uint64_t mask = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |= static_cast<std::uint64_t>(
                    static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))))
                << (16 * k);
      }
      return mask & keep;
    }
#endif
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      if (p[i] == '\n') mask |= std::uint64_t{1} << i;
    }
    return mask & keep;
  }

  std::string_view text_;
  std::size_t end_;
  std::size_t pos_;
  // Offset of the block of 64 bytes whose line feeds past pos_ are still in mask_.
  std::size_t block_;
  std::uint64_t mask_ = 0;
  std::uint64_t line_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_LF_LINE_SCANNER_H
