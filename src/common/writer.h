// Buffered output: the console report, the page and the importer's data file are all written
// through one Writer, to a file descriptor in large blocks or into memory.
#ifndef GENLIST_WRITER_H
#define GENLIST_WRITER_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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
    if (bytes.size() > cap_ - used_) {
      put_slow(bytes);
      return;
    }
    std::char_traits<char>::copy(buf_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  /// Appends one byte.
  void put(char c) {
    if (used_ == cap_) drain();
    buf_[used_++] = c;
  }
  /// Room for `size` bytes (at most kMaxReserve) to be written straight into the buffer, then
  /// handed back with commit(); for loops that put many short pieces.
  char* reserve(std::size_t size) {
    if (cap_ - used_ < size) drain();
    return buf_.get() + used_;
  }
  /// Keeps the bytes written into reserve()'s room, up to `end`.
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_.get()); }
  /// Writes `bytes` at `out`, in reserve()'s room; returns their end.
  static char* copy(char* out, std::string_view bytes) {
    // char_traits copies nothing for an empty view, whose data may be null.
    std::char_traits<char>::copy(out, bytes.data(), bytes.size());
    return out + bytes.size();
  }
  /// The most reserve() may ask for.
  static constexpr std::size_t kMaxReserve = 4096;

  /// Appends a signed decimal number, as "%d" shows it.
  void put_number(long long value);
  /// Hands all buffered bytes to the descriptor; false once any write has failed.
  bool flush();
  /// The errno of the first failed write, or 0.
  int error() const { return error_; }
  /// Empties a writer built without a descriptor, keeping its memory for what comes next.
  void clear() {
    used_ = 0;
    memory_.clear();
  }
  /// Everything written so far, for a writer built without a descriptor.
  const std::string& str() {
    drain();
    return memory_;
  }
  /// Replaces `size` bytes at `at` of what a writer built without a descriptor holds by `bytes`.
  void splice(std::size_t at, std::size_t size, std::string_view bytes) {
    drain();
    memory_.replace(at, size, bytes);
  }

 private:
  // A descriptor gets large writes; memory needs only a small staging buffer.
  static constexpr std::size_t kFdBlock = std::size_t{1} << 18;
  static constexpr std::size_t kMemoryBlock = std::size_t{1} << 13;
  void put_slow(std::string_view bytes);
  void drain();

  int fd_ = -1;
  int error_ = 0;
  std::size_t used_ = 0;
  std::size_t cap_;
  std::unique_ptr<char[]> buf_;
  std::string memory_;
};

/// Writes all of `bytes` to fd, retrying short and interrupted writes; 0 or the errno.
int write_all(int fd, std::string_view bytes);

}  // namespace genlist

#endif  // GENLIST_WRITER_H
