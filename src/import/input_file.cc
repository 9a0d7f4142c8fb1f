// Mapping (or reading) the input file whole.
#include "import/input_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

#include "common/file_unchanged.h"

namespace genlist::import {

InputFile::~InputFile() {
  close();
}

void InputFile::close() {
  if (map_ != nullptr) ::munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
  released_ = 0;
  read_.clear();
  read_.shrink_to_fit();
  bytes_ = {};
}

int InputFile::open(const std::string& path) {
  close();
  path_.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  path_ = path;
  opened_ = st;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      ::close(fd);
      (void)::madvise(map, size, MADV_SEQUENTIAL);
      map_ = map;
      map_size_ = size;
      bytes_ = std::string_view(static_cast<const char*>(map), size);
      return 0;
    }
  }
  // Pipes, devices and file systems that cannot map: read to the end.
  const int err = read_all(fd);
  ::close(fd);
  if (err != 0) {
    read_.clear();
    read_.shrink_to_fit();
    return err;
  }
  bytes_ = read_;
  return 0;
}

int InputFile::read_all(int fd) {
  try {
    for (;;) {
      char block[1 << 16];
      const ssize_t got = ::read(fd, block, sizeof block);
      if (got == 0) return 0;
      if (got < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      read_.append(block, static_cast<std::size_t>(got));
    }
  } catch (const std::bad_alloc&) {
    // An endless input (/dev/zero) or one larger than the memory allowed.
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
}

bool InputFile::unchanged() const {
  return path_.empty() || file_unchanged(path_.c_str(), opened_);
}

void InputFile::release(std::size_t size) {
  if (map_ == nullptr) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t upto = (size < map_size_ ? size : map_size_) / page * page;
  if (upto <= released_) return;
  (void)::madvise(static_cast<char*>(map_) + released_, upto - released_, MADV_DONTNEED);
  released_ = upto;
}

}  // namespace genlist::import
