// The GEDCOM file's bytes, mapped read-only, with pages already decoded handed back early.
#ifndef GENLIST_IMPORT_INPUT_FILE_H
#define GENLIST_IMPORT_INPUT_FILE_H

#include <cstddef>
#include <string>
#include <string_view>

#include "common/mapped_file.h"

namespace genlist::import {

/// An input file in memory, with the check that it stayed as it was opened.
class InputFile {
 public:
  /// Opens and maps (or reads) `path`; 0 or the errno of the failure (ENOMEM when what is read
  /// does not fit in memory).
  int open(const std::string& path);
  /// Whether the file opened is still there under its name as it was when opened (see
  /// file_unchanged()): a file changed or cut short meanwhile may have been read half old, half
  /// new.
  bool unchanged() const;
  /// The file's bytes.
  std::string_view bytes() const { return file_.bytes(); }
  /// Drops the first `size` bytes' pages from memory (see MappedFile::release()).
  void release(std::size_t size) { file_.release(size); }
  /// Unmaps the file; bytes() is empty afterwards.
  void close() { file_.close(); }

 private:
  MappedFile file_;
  std::string path_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_INPUT_FILE_H
