// Byte-level input and output shared by every stage of a run: a bounded line
// reader, a buffered writer and the diagnostics channel.
#ifndef GENLIST_IO_H
#define GENLIST_IO_H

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
    if (bytes.size() > kBlock - used_) {
      put_slow(bytes);
      return;
    }
    std::char_traits<char>::copy(buf_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  /// Appends one byte.
  void put(char c) {
    if (used_ == kBlock) drain();
    buf_[used_++] = c;
  }
  /// Appends bytes up to (not including) their first zero byte, as "%s" shows a C string.
  void put_text(std::string_view bytes);
  /// Appends a signed decimal number, as "%d" shows it.
  void put_number(long long value);
  /// Hands all buffered bytes to the descriptor; false once any write has failed.
  bool flush();
  /// True while no write has failed.
  bool ok() const { return error_ == 0; }
  /// The errno of the first failed write, or 0.
  int error() const { return error_; }
  /// Everything written so far, for a writer built without a descriptor.
  const std::string& str() {
    drain();
    return memory_;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 18;
  void put_slow(std::string_view bytes);
  void drain();

  int fd_ = -1;
  int error_ = 0;
  std::size_t used_ = 0;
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

/// Bounded line reads over a file descriptor or a byte buffer.
///
/// A read with limit L stores the line's bytes up to and including its line feed, or its first
/// L - 1 bytes when it is longer; the rest of a longer line is skipped, so every read starts at
/// the beginning of a line of the input.
class LineReader {
 public:
  /// Reads from memory; the bytes must outlive the reader.
  explicit LineReader(std::string_view bytes);
  /// Reads from fd in large blocks; the descriptor stays owned by the caller.
  explicit LineReader(int fd);

  enum class Status { kLine, kEnd, kError };

  /// One bounded read. On kLine, `stored` holds the bytes the read keeps (valid until the next
  /// call) and `dropped` the number of characters of the line that did not fit, not counting its
  /// line feed. kEnd means no byte was left; kError means the input failed (see error()).
  Status read(std::size_t limit, std::string_view& stored, std::uint64_t& dropped) {
    // Fast path: the line's end lies within the bytes at hand and within the read's size.
    const std::size_t want = limit - 1;
    if (end_ - pos_ > want) {
      const char* from = data_ + pos_;
      const std::size_t size = line_end(from, want, end_ - pos_);
      if (size < want) {
        stored = std::string_view(from, size + 1);
        pos_ += size + 1;
        ++line_;
        dropped = 0;
        return Status::kLine;
      }
    }
    return read_slow(limit, stored, dropped);
  }
  /// Number of the line the last successful read took, counted from 1.
  std::uint64_t line() const { return line_; }
  /// The errno of a failed read, or 0.
  int error() const { return error_; }

  /// The largest read limit a caller may ask for.
  static constexpr std::size_t kMaxLimit = 256;

 private:
  // Offset of the first line feed among the first `want` of `avail` bytes at `from`, or `want`.
  static std::size_t line_end(const char* from, std::size_t want, std::size_t avail);
  Status read_slow(std::size_t limit, std::string_view& stored, std::uint64_t& dropped);
  bool fill();
  bool skip_rest_of_line(std::uint64_t& dropped);

  int fd_ = -1;
  int error_ = 0;
  bool at_end_ = false;
  std::uint64_t line_ = 0;
  const char* data_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::unique_ptr<char[]> block_;
  char held_[kMaxLimit];
};

inline std::size_t LineReader::line_end(const char* from, std::size_t want, std::size_t avail) {
#if defined(__SSE2__)
  // Most lines are short: one 16-byte compare usually finds the end without a library call.
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t off = 0; off < want && off + 16 <= avail; off += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + off));
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
    if (mask != 0) {
      const std::size_t at = off + static_cast<std::size_t>(__builtin_ctz(mask));
      return at < want ? at : want;
    }
    if (off + 16 >= want) return want;
  }
#endif
  for (std::size_t i = 0; i < want && i < avail; ++i) {
    if (from[i] == '\n') return i;
  }
  return want;
}

}  // namespace genlist

#endif  // GENLIST_IO_H
