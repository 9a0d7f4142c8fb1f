// Safe replacement of an output directory (a site): the new one is written beside it and takes
// its place in one rename, so the directory is old or new, never partial, and never missing.
#ifndef GENLIST_COMMON_REPLACE_DIRECTORY_H
#define GENLIST_COMMON_REPLACE_DIRECTORY_H

#include <sys/stat.h>

#include <csignal>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/replace_file.h"

namespace genlist {

/// The file that says genlist wrote a directory, so that a later run may replace it.
inline constexpr std::string_view kSiteMarker = ".genlist-site";

/// A directory replaced whole: begin(), the files, then commit(); gone without commit(), the new
/// directory goes and the old one stays as it was. One at a time in a process.
class DirectoryReplacement {
 public:
  /// `exchange` false takes the way used where the file system cannot exchange two names (the
  /// old directory renamed aside first); for tests of that path.
  explicit DirectoryReplacement(bool exchange = true) : exchange_(exchange) {}
  DirectoryReplacement(const DirectoryReplacement&) = delete;
  DirectoryReplacement& operator=(const DirectoryReplacement&) = delete;
  /// Removes the new directory unless committed; a signal that arrived then ends the run by it.
  ~DirectoryReplacement();

  /// Checks `dir` (absent, empty, or holding kSiteMarker) and makes the new directory beside it,
  /// catching SIGINT, SIGTERM and SIGHUP from here on; false with the error on `diag`.
  bool begin(const std::string& dir, Diagnostics& diag);
  /// Writes file `name` (a plain name, no '/') in the new directory through `produce` (a Writer
  /// on it); false with the error reported (none when `produce` gave up).
  bool write_file(std::string_view name, const Produce& produce, Diagnostics& diag);
  /// Copies the regular file `from` into the new directory as `name`; false with the error.
  bool copy_file(const std::string& from, std::string_view name, Diagnostics& diag);
  /// Whether SIGINT, SIGTERM or SIGHUP arrived since begin(); the writer stops writing then.
  bool interrupted() const;
  /// Writes the marker, puts the new directory in place of the old, then removes the old; false
  /// with the error reported (none when interrupted). A signal that arrived meanwhile ends the
  /// run once the old directory is gone.
  bool commit(Diagnostics& diag);

 private:
  static bool fail(Diagnostics& diag, const std::string& message);
  bool write_named(std::string_view name, const Produce& produce, Diagnostics& diag);
  std::string file_path(std::string_view name) const;
  std::string beside(const std::string& name) const;
  void let_signals_go();

  bool exchange_;
  std::string dir_;     // as the caller named it, for messages
  std::string parent_;  // its parent's path, for messages
  std::string base_;    // its name in its parent
  std::string temp_;    // the new directory's name in the parent
  int parent_fd_ = -1;  // the parent, by which every name here is reached
  int new_fd_ = -1;     // the new directory
  struct stat new_ {};  // the new directory, as made
  bool exists_ = false;
  struct stat old_ {};  // the directory replaced, as begin() saw it
  bool catching_ = false;
  bool committed_ = false;
  // Per caught signal: the disposition before, whether it was replaced by the recording
  // handler, and whether it was let through by the thread then (so pending means arrived).
  struct sigaction previous_[3]{};
  bool replaced_[3] = {};
  bool watched_[3] = {};
};

}  // namespace genlist

#endif  // GENLIST_COMMON_REPLACE_DIRECTORY_H
