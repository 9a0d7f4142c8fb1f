// Where a run's data file comes from: idata.kvr in the current directory, or bytes in memory
// for the tests and the fuzz target. Run control is given one and asks it the same questions.
#ifndef GENLIST_DATA_SOURCE_H
#define GENLIST_DATA_SOURCE_H

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/mapped_file.h"

namespace genlist {

/// The data file of a run.
class DataSource {
 public:
  DataSource() = default;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;
  virtual ~DataSource() = default;
  /// Opens the data; false with the error said.
  virtual bool open(Diagnostics& diag) = 0;
  /// Loads the bytes for a reader that goes through them as `access` says; false with the
  /// error said.
  virtual bool load(MappedFile::Access access, Diagnostics& diag) = 0;
  /// The bytes, once loaded.
  virtual std::string_view bytes() const = 0;
  /// What keeps the bytes, for a table that outlives the source; null when the caller does.
  virtual std::shared_ptr<const void> owner() const { return nullptr; }
  /// The file as fstat() saw it once open, which the page must never replace; null for none.
  virtual const struct stat* opened() const { return nullptr; }
  /// Whether the data is still as it was opened, just before the page takes the old one's
  /// place; false with the error said.
  virtual bool unchanged(Diagnostics&) const { return true; }
};

/// The data file `path`, mapped or read whole.
class DataFile : public DataSource {
 public:
  /// The file named `path` (kInputName in a run).
  explicit DataFile(std::string path);
  /// Opens it; the first run in a new directory is told where the file is looked for.
  bool open(Diagnostics& diag) override;
  /// Maps or reads it; memory that runs out is a failed read like any other.
  bool load(MappedFile::Access access, Diagnostics& diag) override;
  /// Its bytes.
  std::string_view bytes() const override { return file_->bytes(); }
  /// The mapping.
  std::shared_ptr<const void> owner() const override { return file_; }
  /// As opened.
  const struct stat* opened() const override { return &file_->opened(); }
  /// Its size, times and identity as when it was opened.
  bool unchanged(Diagnostics& diag) const override;

 private:
  std::string path_;
  std::shared_ptr<MappedFile> file_;
};

/// Bytes in memory, standing for the data file.
class DataInMemory : public DataSource {
 public:
  /// These bytes, which must outlive the run.
  explicit DataInMemory(std::string_view bytes) : bytes_(bytes) {}
  /// Nothing to open.
  bool open(Diagnostics&) override { return true; }
  /// Nothing to load.
  bool load(MappedFile::Access, Diagnostics&) override { return true; }
  /// The bytes.
  std::string_view bytes() const override { return bytes_; }

 private:
  std::string_view bytes_;
};

}  // namespace genlist

#endif  // GENLIST_DATA_SOURCE_H
