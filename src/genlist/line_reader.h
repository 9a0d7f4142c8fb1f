// Bounded line reads over a byte buffer: the one way every line of the data file is read.
#ifndef GENLIST_LINE_READER_H
#define GENLIST_LINE_READER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/cpu_features.h"

namespace genlist {

/// Bounded line reads over a byte buffer.
///
/// A read with limit L stores the line's bytes up to and including its line feed, or its first
/// L - 1 bytes when it is longer; the rest of a longer line is skipped, so every read starts at
/// the beginning of a line of the input. Stored bytes are views into the buffer.
class LineReader {
 public:
  /// Reads `bytes`, which must outlive the reader and every view it hands out, finding line
  /// ends with the compares vector_level() allows; every level gives the same reads.
  // found_ is filled before it is read; clearing 4 KiB for every reader would cost more than
  // many of its reads.
  // cppcheck-suppress uninitMemberVar
  explicit LineReader(std::string_view bytes)
      : data_(bytes.data()), end_(bytes.size()), scan_(vector_level()) {}
  /// Reads `bytes`, whose first line is line `lines_before` + 1 of its file, looking at most
  /// about `lookahead` bytes ahead of the reads for line ends: a reader made for one record
  /// should not scan kilobytes past it.
  // cppcheck-suppress uninitMemberVar
  LineReader(std::string_view bytes, std::uint64_t lines_before, std::size_t lookahead)
      : data_(bytes.data()),
        end_(bytes.size()),
        scan_(vector_level()),
        line_(lines_before),
        lookahead_(lookahead < 64 ? 64 : lookahead) {}

  enum class Status { kLine, kEnd };

  /// One bounded read. On kLine, `stored` holds the bytes the read keeps and `dropped` the number
  /// of characters of the line that did not fit, not counting its line feed. kEnd means no byte
  /// was left.
  Status read(std::size_t limit, std::string_view& stored, std::uint64_t& dropped) {
    if (pos_ >= end_) return Status::kEnd;
    const std::size_t lf = next_ < count_ ? found_[next_] : scan();
    const std::size_t chars = lf - pos_;  // before the line feed, or to the end of input
    const std::size_t keep = limit - 1;
    const char* from = data_ + pos_;
    ++line_;
    if (lf < end_) {
      ++next_;
      pos_ = lf + 1;
      if (chars < keep) {
        stored = std::string_view(from, chars + 1);
        dropped = 0;
        return Status::kLine;
      }
    } else {
      pos_ = end_;
      if (chars <= keep) {
        stored = std::string_view(from, chars);
        dropped = 0;
        return Status::kLine;
      }
    }
    stored = std::string_view(from, keep);
    dropped = chars - keep;
    return Status::kLine;
  }
  /// N reads at once, with these limits, when the next N lines are at hand (their line ends
  /// found) and each fits its read whole; otherwise nothing is read and false returned. Gives
  /// the same as N calls of read() would, faster, for the usual case of a well-formed record.
  template <std::size_t N>
  bool read_whole_lines(const std::array<std::uint8_t, N>& limits,
                        std::array<std::string_view, N>& stored) {
    if (count_ - next_ < N) {
      top_up();
      if (count_ - next_ < N) return false;
    }
    std::size_t at = pos_;
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t lf = found_[next_ + i];
      if (lf - at + 2 > limits[i]) return false;
      stored[i] = std::string_view(data_ + at, lf + 1 - at);
      at = lf + 1;
    }
    pos_ = at;
    next_ += N;
    line_ += N;
    return true;
  }
  /// Number of the line the last successful read took, counted from 1.
  std::uint64_t line() const { return line_; }
  /// Where the next read starts.
  const char* position() const { return data_ + pos_; }

 private:
  // Finds the next line feeds ahead of the reads, 64 bytes at a time, so that a run of short
  // lines costs a load each rather than a search; returns the first (end_ when none is left).
  std::size_t scan();
  // Keeps the line ends not yet used and finds more behind them.
  void top_up();

  static constexpr std::size_t kFound = 512;
  const char* data_;
  std::size_t pos_ = 0;
  std::size_t end_;
  VectorLevel scan_;
  std::uint64_t line_ = 0;
  std::size_t lookahead_ = std::size_t{16} << 10;
  // found_[next_ .. count_) are the offsets of the next line feeds, all at or after pos_; every
  // line feed before scanned_ is among them or already passed.
  std::size_t next_ = 0;
  std::size_t count_ = 0;
  std::size_t scanned_ = 0;
  std::size_t found_[kFound];
};

}  // namespace genlist

#endif  // GENLIST_LINE_READER_H
