// Where a site goes: its directory, replaced whole once every file is written, and never one
// that holds the data file.
#ifndef GENLIST_SITE_DIRECTORY_H
#define GENLIST_SITE_DIRECTORY_H

#include <string>

#include "common/diagnostics.h"
#include "common/replace_directory.h"
#include "genlist/data_source.h"
#include "genlist/page_sink.h"

namespace genlist {

/// The site's directory `dir`, written as DirectoryReplacement writes one.
class SiteDirectory : public PageSink {
 public:
  /// The directory named `dir`.
  explicit SiteDirectory(std::string dir) : dir_(std::move(dir)) {}
  /// Refuses a directory that holds the data file, then DirectoryReplacement's checks and the
  /// new directory.
  bool begin(const DataSource& data, Diagnostics& diag) override;
  /// The site's files through PageOutput::files(), then the new directory in place of the old,
  /// once the data file is found unchanged.
  bool finish(const WritePage& write, Diagnostics& diag) override;

 private:
  std::string dir_;
  const DataSource* data_ = nullptr;
  DirectoryReplacement replacement_;
};

/// Whether the directory `dir` is the current directory or one it lies in.
bool holds_current_directory(const std::string& dir);

}  // namespace genlist

#endif  // GENLIST_SITE_DIRECTORY_H
