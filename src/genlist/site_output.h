// Where a site's files go: the directory replaced whole, or memory for the tests and the fuzz
// target. The site's writer is given one and writes each file once it is complete.
#ifndef GENLIST_SITE_OUTPUT_H
#define GENLIST_SITE_OUTPUT_H

#include <map>
#include <string>
#include <string_view>

#include "common/diagnostics.h"

namespace genlist {

/// The files of a site as they are written.
class SiteOutput {
 public:
  SiteOutput() = default;
  SiteOutput(const SiteOutput&) = delete;
  SiteOutput& operator=(const SiteOutput&) = delete;
  virtual ~SiteOutput() = default;
  /// Writes the site's file `name` (a plain name) with `bytes`; false with the error said.
  virtual bool write_file(std::string_view name, std::string_view bytes, Diagnostics& diag) = 0;
  /// Copies the file at `from` into the site as `name`; false with the error said.
  virtual bool copy_file(const std::string& from, std::string_view name, Diagnostics& diag) = 0;
  /// Whether the run was asked to stop; nothing more is written then.
  virtual bool interrupted() const { return false; }
};

/// The site in memory.
class SiteInMemory : public SiteOutput {
 public:
  /// Keeps the file; a name written twice is an error.
  bool write_file(std::string_view name, std::string_view bytes, Diagnostics& diag) override;
  /// Notes where the copy comes from, reading nothing; a name written twice is an error.
  bool copy_file(const std::string& from, std::string_view name, Diagnostics& diag) override;
  /// The files written, by name.
  const std::map<std::string, std::string>& files() const { return files_; }
  /// The files copied, by name, each with where it comes from.
  const std::map<std::string, std::string>& copies() const { return copies_; }

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> copies_;
};

}  // namespace genlist

#endif  // GENLIST_SITE_OUTPUT_H
