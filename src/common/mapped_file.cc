// Mapping (or reading) an input file whole.
#include "common/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace genlist {

MappedFile::~MappedFile() {
  close();
}

void MappedFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (map_ != nullptr) ::munmap(map_, map_size_);
  map_ = nullptr;
  map_size_ = 0;
  released_ = 0;
  read_.clear();
  read_.shrink_to_fit();
  bytes_ = {};
}

int MappedFile::open(const char* path) {
  close();
  fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
  int err = 0;
  if (fd_ < 0 || ::fstat(fd_, &opened_) != 0) {
    err = errno;
  } else if (S_ISDIR(opened_.st_mode)) {
    err = EISDIR;
  }
  if (err != 0) close();
  return err;
}

int MappedFile::load(Access access) {
  if (S_ISREG(opened_.st_mode) && opened_.st_size > 0) {
    const auto size = static_cast<std::size_t>(opened_.st_size);
    const int flags = MAP_PRIVATE | (access == Access::kAll ? MAP_POPULATE : 0);
    void* map = ::mmap(nullptr, size, PROT_READ, flags, fd_, 0);
    // Reading the file into a buffer instead would need as much memory again.
    if (map == MAP_FAILED && errno == ENOMEM) {
      close();
      return ENOMEM;
    }
    if (map != MAP_FAILED) {
      struct stat now {};
      if (::fstat(fd_, &now) == 0 && now.st_size == opened_.st_size) {
        if (access == Access::kOnce) (void)::madvise(map, size, MADV_SEQUENTIAL);
        map_ = map;
        map_size_ = size;
        bytes_ = std::string_view(static_cast<const char*>(map), size);
        ::close(fd_);
        fd_ = -1;
        return 0;
      }
      // The file changed size under us: read what it holds the plain way, which cannot fault
      // as a mapping past its end can; the caller's check of the file then sees the change.
      ::munmap(map, size);
    }
  }
  // Pipes, devices and file systems that cannot map: read to the end.
  const int err = read_all();
  ::close(fd_);
  fd_ = -1;
  if (err != 0) {
    close();
    return err;
  }
  bytes_ = read_;
  return 0;
}

int MappedFile::read_all() {
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  try {
    for (;;) {
      const std::size_t used = read_.size();
      read_.resize(used + kChunk);
      const ssize_t got = ::read(fd_, read_.data() + used, kChunk);
      const int err = got < 0 ? errno : 0;
      read_.resize(used + (got > 0 ? static_cast<std::size_t>(got) : 0));
      if (got == 0) return 0;
      if (got < 0 && err != EINTR) return err;
    }
  } catch (const std::bad_alloc&) {
    // An endless input (/dev/zero) or one larger than the memory allowed.
    return ENOMEM;
  } catch (const std::length_error&) {
    return ENOMEM;
  }
}

void MappedFile::release(std::size_t size) {
  if (map_ == nullptr) return;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t upto = (size < map_size_ ? size : map_size_) / page * page;
  if (upto <= released_) return;
  (void)::madvise(static_cast<char*>(map_) + released_, upto - released_, MADV_DONTNEED);
  released_ = upto;
}

}  // namespace genlist
