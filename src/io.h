// Byte-level input and output shared by every stage of a run: a bounded line
// reader, a buffered writer and the diagnostics channel.
#ifndef GENLIST_IO_H
#define GENLIST_IO_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace genlist {

/// Buffered output to a file descriptor, or into memory when built without one.
class Writer {
 public:
  /// Collects everything written in memory; see str().
  Writer();
  /// Writes to fd in large blocks; the descriptor stays owned by the caller.
  explicit Writer(int fd);
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  /// Appends bytes as they are, zero bytes included.
  void put(std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > cap_ - used_) {
      put_slow(bytes);
      return;
    }
    std::char_traits<char>::copy(buf_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  /// Room for `size` bytes (at most 4 KiB) to be written straight into the buffer, then handed
  /// back with commit(); for the hot loops that put many short pieces.
  char* reserve(std::size_t size) {
    if (cap_ - used_ < size) drain();
    return buf_.get() + used_;
  }
  /// Keeps the bytes written into reserve()'s room, up to `end`.
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  /// Writes a fixed piece at `out`; returns its end.
  static char* copy(char* out, std::string_view bytes) {
    std::char_traits<char>::copy(out, bytes.data(), bytes.size());
    return out + bytes.size();
  }
  /// Writes text of at most kPadding bytes at `out` up to its first zero byte, as "%s" shows a
  /// C string; returns its end. With `padded`, kPadding bytes from the text's start may be read
  /// and are written at `out`, whatever the text's length.
  static char* copy_text(char* out, std::string_view bytes, bool padded) {
#if defined(__SSE2__)
    if (padded) {
      // Copy a whole 64 bytes and keep what comes before the first zero byte.
      const __m128i zero = _mm_setzero_si128();
      std::uint64_t zeros = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + 16 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * i), c);
        zeros |= static_cast<std::uint64_t>(
                     static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, zero))))
                 << (16 * i);
      }
      if (bytes.size() < kPadding) zeros &= (std::uint64_t{1} << bytes.size()) - 1;
      return out + (zeros != 0 ? static_cast<std::size_t>(__builtin_ctzll(zeros)) : bytes.size());
    }
#endif
    (void)padded;
    std::size_t i = 0;
    for (; i < bytes.size() && bytes[i] != '\0'; ++i) out[i] = bytes[i];
    return out + i;
  }
  /// Bytes copy_text() reads and writes for padded text.
  static constexpr std::size_t kPadding = 64;

  /// Appends a signed decimal number, as "%d" shows it.
  void put_number(long long value);
  /// Hands all buffered bytes to the descriptor; false once any write has failed.
  bool flush();
  /// The errno of the first failed write, or 0.
  int error() const {
    return error_;
  }
  /// Everything written so far, for a writer built without a descriptor.
  const std::string& str() {
    drain();
    return memory_;
  }

 private:
  // A descriptor gets large writes; memory needs only a small staging buffer.
  static constexpr std::size_t kFdBlock = std::size_t{1} << 18;
  static constexpr std::size_t kMemoryBlock = std::size_t{1} << 12;
  void put_slow(std::string_view bytes);
  void drain();

  int fd_ = -1;
  int error_ = 0;
  std::size_t used_ = 0;
  std::size_t cap_;
  std::unique_ptr<char[]> buf_;
  std::string memory_;
};

/// Where warnings and errors go: each message on its own line behind "genlist: ".
class Diagnostics {
 public:
  /// Reports to standard error.
  Diagnostics();
  /// Reports into memory (for tests); see str().
  explicit Diagnostics(std::string* sink) : sink_(sink) {}

  /// Flushes `out` before each message, so a report and a message keep their order.
  void flush_first(Writer* out) { flush_first_ = out; }
  /// Reports a failure of the run.
  void error(std::string_view message);
  /// Reports a problem in the input that the run works around; repeats are summarised.
  void warning(std::string_view message);
  /// Says how many warnings were held back, if any; call once at the end of a stage.
  void finish_warnings();
  /// Number of warnings reported or held back.
  std::size_t warnings() const { return warnings_; }

  /// Warnings beyond this many are counted, not printed, so a broken file cannot flood the console.
  static constexpr std::size_t kMaxShownWarnings = 20;

 private:
  void emit(std::string_view message);
  std::string* sink_ = nullptr;
  Writer* flush_first_ = nullptr;
  std::size_t warnings_ = 0;
};

/// Bounded line reads over a byte buffer.
///
/// A read with limit L stores the line's bytes up to and including its line feed, or its first
/// L - 1 bytes when it is longer; the rest of a longer line is skipped, so every read starts at
/// the beginning of a line of the input. Stored bytes are views into the buffer.
class LineReader {
 public:
  /// Reads `bytes`, which must outlive the reader and every view it hands out.
  // found_ is filled before it is read; clearing 4 KiB for every reader would cost more than
  // many of its reads.
  // cppcheck-suppress uninitMemberVar
  explicit LineReader(std::string_view bytes) : data_(bytes.data()), end_(bytes.size()) {}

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
  std::uint64_t line_ = 0;
  // found_[next_ .. count_) are the offsets of the next line feeds, all at or after pos_; every
  // line feed before scanned_ is among them or already passed.
  std::size_t next_ = 0;
  std::size_t count_ = 0;
  std::size_t scanned_ = 0;
  std::size_t found_[kFound];
};

}  // namespace genlist

#endif  // GENLIST_IO_H
