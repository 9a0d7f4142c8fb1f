// The GEDCOM file's bytes, mapped read-only, with pages already decoded handed back early.
#ifndef GENLIST_IMPORT_INPUT_FILE_H
#define GENLIST_IMPORT_INPUT_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace genlist::import {

/// A whole input file in memory: mapped when it is a regular file, read otherwise (a pipe).
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  /// Opens and maps (or reads) `path`; 0 or the errno of the failure (ENOMEM when what is read
  /// does not fit in memory).
  int open(const std::string& path);
  /// Whether the file opened is still there under its name as it was when opened (see
  /// file_unchanged()): a file changed or cut short meanwhile may have been read half old, half
  /// new.
  bool unchanged() const;
  /// The file's bytes.
  std::string_view bytes() const { return bytes_; }
  /// Drops the first `size` bytes' pages from memory; later reads of them fault them back in.
  /// Lets a decoder keep the peak near one copy of the file.
  void release(std::size_t size);
  /// Unmaps the file; bytes() is empty afterwards.
  void close();

 private:
  // Appends everything `fd` gives to read_; 0 or the errno.
  int read_all(int fd);
  std::string_view bytes_;
  void* map_ = nullptr;
  std::size_t map_size_ = 0;
  std::size_t released_ = 0;
  std::string read_;
  std::string path_;
  struct stat opened_ {};
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_INPUT_FILE_H
