// The data file opened, loaded and checked, with the messages a user sees for each failure.
#include "genlist/data_source.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "common/file_unchanged.h"

namespace genlist {

DataFile::DataFile(std::string path)
    : path_(std::move(path)), file_(std::make_shared<MappedFile>()) {}

bool DataFile::open(Diagnostics& diag) {
  const int err = file_->open(path_.c_str());
  if (err == 0) return true;
  diag.error("cannot read " + path_ + ": " + std::strerror(err));
  // The first run in a new directory: say where the file is looked for and how one is made.
  if (err == ENOENT) {
    diag.error("the data file is " + path_ +
               " in the current directory; genlist-import FILE.ged makes one from a GEDCOM file");
  }
  return false;
}

bool DataFile::load(MappedFile::Access access, Diagnostics& diag) {
  int err = 0;
  try {
    err = file_->load(access);
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  if (err == 0) return true;
  diag.error("cannot read " + path_ + ": " + std::strerror(err));
  return false;
}

bool DataFile::unchanged(Diagnostics& diag) const {
  // The page shows the data as mapped, so a file changed meanwhile can give a page of neither
  // the old data nor the new.
  if (file_unchanged(path_.c_str(), file_->opened())) return true;
  diag.error(path_ + " changed while it was read");
  return false;
}

}  // namespace genlist
