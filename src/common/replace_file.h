// Safe replacement of an output file: a complete new file or none, never a partial one.
#ifndef GENLIST_REPLACE_FILE_H
#define GENLIST_REPLACE_FILE_H

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/held_signals.h"
#include "common/writer.h"

namespace genlist {

/// Writes a file's new contents; false abandons the file (the producer has said why).
using Produce = std::function<bool(Writer& out)>;

/// What replace_file() must watch for besides the file itself.
struct ReplaceOptions {
  /// The file the new contents are made from, as fstat() saw it when it was opened; it is never
  /// replaced. Null for none.
  const struct stat* keep = nullptr;
  /// The name `keep` was opened by: another hard link to the same file may be replaced (the
  /// data stays under this name), this name may not.
  std::string keep_path;
  /// The error reported when the file to write is `keep`.
  std::string keep_message;
  /// Asked once the new contents are written, just before they take the old file's place;
  /// false abandons them (the callback has said why). Empty for no check.
  std::function<bool()> still_valid;
  /// When not empty, an existing regular file is never replaced, and this error is reported
  /// instead: the new file takes the name only if the name is still free once the file is
  /// complete, so a file that appears while it is written is kept too.
  std::string exists_message;
  /// Judges an existing regular file by its first bytes (at most kLeadBytes; none for an
  /// empty file): false refuses to replace it, with `refuse_message`. Empty to replace any file.
  std::function<bool(std::string_view lead)> may_replace;
  /// The error reported when `may_replace` refuses.
  std::string refuse_message;
  /// False makes the temporary file a named one from the start, as on file systems that cannot
  /// make unnamed files; for tests of that path.
  bool unnamed_temporary = true;
};

/// Writes the file `name` with `produce` without ever leaving a partial file behind: a regular
/// file (or a new one) is replaced only once the new contents are complete and written; a
/// device, pipe or the program's own standard output is written directly. False, with one
/// error on `diag` (unless `produce` or `still_valid` gave up), on any failure; the old file
/// is then kept. SIGINT, SIGTERM and SIGHUP wait while the new file has a temporary name, and
/// one that came meanwhile keeps the old file and ends the run once that name is gone.
bool replace_file(const std::string& name, const Produce& produce, Diagnostics& diag,
                  const ReplaceOptions& options = {});

/// replace_file() in two steps, for a producer that must know before it starts whether its
/// contents go to a temporary file: the checks, then the contents and their putting in place.
class FileReplacement {
 public:
  /// How the file will be written.
  enum class Way {
    kFailed,     ///< refused or impossible; the error is reported
    kDirect,     ///< a device, a pipe or standard output, opened and written by finish()
    kTemporary,  ///< a temporary file beside it, open for reading and writing, then renamed
  };
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  /// Drops a temporary file that finish() did not put in place, then lets held signals through.
  ~FileReplacement();
  /// Everything replace_file() checks before it writes, and the temporary file when the way is
  /// kTemporary; errors go to `diag`. `options` must outlive finish().
  Way begin(const std::string& name, Diagnostics& diag, const ReplaceOptions& options);
  /// The temporary file's descriptor after begin() gave kTemporary, else -1.
  int temporary_fd() const { return fd_; }
  /// Whether finish() will hand `produce` the temporary file: begin() gave kTemporary and the
  /// file took the old one's owner and permissions.
  bool temporary_ready() const { return way_ == Way::kTemporary && settle_error_ == 0; }
  /// Writes the contents with `produce` and puts them in place as replace_file() does.
  bool finish(const Produce& produce, Diagnostics& diag);

 private:
  std::string name_;
  std::string base_;
  std::string temp_name_;
  const ReplaceOptions* options_ = nullptr;
  Way way_ = Way::kFailed;
  bool exists_ = false;
  bool to_stdout_ = false;
  int fd_ = -1;
  int dirfd_ = -1;
  int settle_error_ = 0;
  // Engaged while the temporary file has a name, until it has the old file's or none.
  std::optional<HeldSignals> held_;
};

/// How many of an existing file's first bytes ReplaceOptions::may_replace is shown at most.
inline constexpr std::size_t kLeadBytes = 4096;

/// The prefix of the names temporary files are given in the file's directory.
inline constexpr char kTemporaryPrefix[] = ".genlist-";

}  // namespace genlist

#endif  // GENLIST_REPLACE_FILE_H
