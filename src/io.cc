#include "io.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace genlist {

namespace {

// Writes all of [data, data + size) to fd, retrying short writes; returns 0 or an errno.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

Writer::Writer() : cap_(kMemoryBlock), buf_(new char[kMemoryBlock]) {}

Writer::Writer(int fd) : fd_(fd), cap_(kFdBlock), buf_(new char[kFdBlock]) {}

Writer::~Writer() = default;

void Writer::drain() {
  if (used_ == 0) return;
  if (fd_ < 0) {
    memory_.append(buf_.get(), used_);
  } else if (error_ == 0) {
    error_ = write_all(fd_, buf_.get(), used_);
  }
  used_ = 0;
}

void Writer::put_slow(std::string_view bytes) {
  drain();
  if (bytes.size() < cap_) {
    std::memcpy(buf_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  } else if (fd_ < 0) {
    memory_.append(bytes);
  } else if (error_ == 0) {
    error_ = write_all(fd_, bytes.data(), bytes.size());
  }
}

void Writer::put_long_text(std::string_view bytes) {
  if (bytes.empty()) return;
  const void* zero = std::memchr(bytes.data(), '\0', bytes.size());
  if (zero != nullptr) {
    bytes =
        bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
  }
  put(bytes);
}

void Writer::put_number(long long value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

bool Writer::flush() {
  drain();
  return error_ == 0;
}

Diagnostics::Diagnostics() = default;

void Diagnostics::emit(std::string_view message) {
  if (flush_first_ != nullptr) flush_first_->flush();
  std::string line = "genlist: ";
  line += message;
  line += '\n';
  if (sink_ != nullptr) {
    *sink_ += line;
  } else {
    // Nothing sensible is left to do when standard error itself fails.
    (void)write_all(STDERR_FILENO, line.data(), line.size());
  }
}

void Diagnostics::error(std::string_view message) {
  emit(message);
}

void Diagnostics::warning(std::string_view message) {
  ++warnings_;
  if (warnings_ <= kMaxShownWarnings) emit(message);
}

void Diagnostics::finish_warnings() {
  if (warnings_ > kMaxShownWarnings) {
    emit(std::to_string(warnings_ - kMaxShownWarnings) + " more warnings not shown");
  }
}

LineReader::Status LineReader::read_slow(std::size_t limit, std::string_view& stored,
                                         std::uint64_t& dropped) {
  assert(limit >= 2);
  dropped = 0;
  const std::size_t want = limit - 1;
  const std::size_t avail = end_ - pos_;
  if (avail == 0) return Status::kEnd;
  const char* from = data_ + pos_;
  const std::size_t span = avail < want ? avail : want;
  const void* lf = std::memchr(from, '\n', span);
  ++line_;
  if (lf != nullptr) {
    const auto size = static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1;
    stored = std::string_view(from, size);
    pos_ += size;
    return Status::kLine;
  }
  stored = std::string_view(from, span);
  pos_ += span;
  if (span == want && pos_ < end_) {
    // The line is longer than the read: skip the rest of it, through its line feed.
    const char* rest = data_ + pos_;
    const void* next = std::memchr(rest, '\n', end_ - pos_);
    const std::size_t skip = next == nullptr
                                 ? end_ - pos_
                                 : static_cast<std::size_t>(static_cast<const char*>(next) - rest);
    dropped = skip;
    pos_ += next == nullptr ? skip : skip + 1;
  }
  return Status::kLine;
}

}  // namespace genlist
