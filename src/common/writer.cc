// Buffered output to a file descriptor or into memory.
#include "common/writer.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace genlist {

int write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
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

Writer::Writer() : cap_(kMemoryBlock), buf_(new char[kMemoryBlock]) {}

Writer::Writer(int fd) : fd_(fd), cap_(kFdBlock), buf_(new char[kFdBlock]) {}

Writer::~Writer() = default;

void Writer::drain() {
  if (used_ == 0) return;
  if (fd_ < 0) {
    memory_.append(buf_.get(), used_);
  } else if (error_ == 0) {
    error_ = write_all(fd_, std::string_view(buf_.get(), used_));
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
    error_ = write_all(fd_, bytes);
  }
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

}  // namespace genlist
