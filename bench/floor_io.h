// The two halves of a run's unavoidable I/O, shared by the I/O floor programs: touching every
// line of a mapped input file, and replacing an output file whole by way of a temporary file.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace floor_io {

/// Maps `path` as the programs map their input and counts its line feeds; -1 after a message.
inline long long count_lines_mapped(const char* program, const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", program, path, std::strerror(errno));
    return -1;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  long long lines = 0;
  if (size > 0) {
    void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p == MAP_FAILED) {
      std::fprintf(stderr, "%s: %s: %s\n", program, path, std::strerror(errno));
      ::close(fd);
      return -1;
    }
    const char* at = static_cast<const char*>(p);
    const char* const end = at + size;
    while (const void* nl = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
      ++lines;
      at = static_cast<const char*>(nl) + 1;
    }
    // Not unmapped: the exit does it, as it costs the same either way.
  }
  ::close(fd);
  return lines;
}

/// Writes `size` bytes to a temporary file beside `target`, renamed over it; false after a message.
inline bool write_beside_and_rename(const char* program, unsigned long long size,
                                    const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", program, temp.c_str(), std::strerror(errno));
    return false;
  }
  // The programs give a new output the old one's permissions; a plain 0644 costs the same call.
  if (::fchmod(fd, 0644) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", program, temp.c_str(), std::strerror(errno));
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  // 1 MiB blocks, four times genlist's output buffer: the floor makes no more calls than it.
  // They begin as a page does, since genlist, run after the floor on its output, replaces
  // only a page.
  std::vector<char> block(std::size_t{1} << 20, 'x');
  const std::string_view kPageStart = "<html>\n";
  std::copy(kPageStart.begin(), kPageStart.end(), block.begin());
  int err = 0;
  while (size > 0 && err == 0) {
    const std::size_t want = size < block.size() ? static_cast<std::size_t>(size) : block.size();
    const ssize_t n = ::write(fd, block.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    size -= static_cast<unsigned long long>(n);
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", program, target.c_str(), std::strerror(err));
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

/// Reads a count or a seed from a command-line argument; false when it is not a plain number.
inline bool parse_size(const char* text, unsigned long long& size) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  size = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace floor_io
