// Opening the input file and checking it stayed as it was.
#include "import/input_file.h"

#include "common/file_unchanged.h"

namespace genlist::import {

int InputFile::open(const std::string& path) {
  path_.clear();
  const int err = file_.open(path.c_str());
  if (err != 0) return err;
  path_ = path;
  return file_.load(MappedFile::Access::kAll);
}

bool InputFile::unchanged() const {
  return path_.empty() || file_unchanged(path_.c_str(), file_.opened());
}

}  // namespace genlist::import
