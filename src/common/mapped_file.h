// A whole input file in memory: mapped read-only when it is a regular file, read to its end
// otherwise (a pipe, a device).
#ifndef GENLIST_MAPPED_FILE_H
#define GENLIST_MAPPED_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace genlist {

/// A whole input file's bytes, mapped or read, for as long as the object lives.
class MappedFile {
 public:
  /// How the bytes will be gone through, which decides how the mapping is made.
  enum class Access {
    kAll,   ///< every page faulted in at once: the bytes are visited all over, again and again
    kOnce,  ///< read ahead as they are gone through once, front to back
  };

  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  /// Opens `path` for reading; 0 or the errno of the failure (EISDIR for a directory).
  int open(const char* path);
  /// What fstat() said of the file once it was open.
  const struct stat& opened() const { return opened_; }
  /// Maps the opened file, or reads it whole when it cannot be mapped or changed size meanwhile,
  /// and closes it; 0 or the errno of the failure, ENOMEM when the bytes do not fit in memory.
  int load(Access access);
  /// The file's bytes, once loaded.
  std::string_view bytes() const { return bytes_; }
  /// Drops the first `size` bytes' pages of a mapping from memory; later reads of them fault
  /// them back in. Lets a decoder keep the peak near one copy of the file.
  void release(std::size_t size);
  /// Unmaps or frees the bytes and closes the file; bytes() is empty afterwards.
  void close();

 private:
  int read_all();

  int fd_ = -1;
  struct stat opened_ {};
  std::string_view bytes_;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::size_t released_ = 0;
  std::string read_;
};

}  // namespace genlist

#endif  // GENLIST_MAPPED_FILE_H
