// The site's directory: the files go through DirectoryReplacement one by one as the writer
// finishes them.
#include "genlist/site_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "genlist/reader.h"
#include "genlist/site_output.h"

namespace genlist {

namespace {

// Writes a site into a replacement for its directory and commits that only when everything has
// gone well. SiteDirectory::begin() must come first: it refuses a directory that holds the current
// one, starts the replacement and notes the data source. finish() then hands the page writer a
// DirectoryOutput, whose files() leads through DirectoryFiles to the same replacement.
class DirectoryFiles : public SiteOutput {
 public:
  explicit DirectoryFiles(DirectoryReplacement& replacement) : replacement_(replacement) {}
  bool write_file(std::string_view name, std::string_view bytes, Diagnostics& diag) override {
    return replacement_.write_file(
        name,
        [bytes](Writer& out) {
          // The lambda copies the view, not the bytes, which must stay in place until it has run.
          out.put(bytes);
          return true;
        },
        diag);
  }
  bool copy_file(const std::string& from, std::string_view name, Diagnostics& diag) override {
    return replacement_.copy_file(from, name, diag);
  }
  bool interrupted() const override { return replacement_.interrupted(); }

 private:
  DirectoryReplacement& replacement_;
};

// The site's files; its page writer takes nothing.
class DirectoryOutput : public PageOutput {
 public:
  DirectoryOutput(Writer& unused, SiteOutput& files) : PageOutput(unused), files_(files) {}
  SiteOutput* files() override { return &files_; }

 private:
  SiteOutput& files_;
};

}  // namespace

bool holds_current_directory(const std::string& dir) {
  struct stat target {};
  if (::stat(dir.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return false;
  // Up from the current directory to the root, which is its own parent.
  std::string up = ".";
  for (int depth = 0; depth < 4096; ++depth) {
    struct stat here {};
    struct stat parent {};
    if (::stat(up.c_str(), &here) != 0) return false;
    // Device and inode are compared instead of paths, so a symbolic link or another spelling of
    // `dir` is recognized. From /a/b with `dir` "/a", "." differs and ".." matches.
    if (here.st_dev == target.st_dev && here.st_ino == target.st_ino) return true;
    const std::string next = up == "." ? ".." : up + "/..";
    if (::stat(next.c_str(), &parent) != 0) return false;
    if (parent.st_dev == here.st_dev && parent.st_ino == here.st_ino) return false;
    up = next;
  }
  return false;
}

bool SiteDirectory::begin(const DataSource& data, Diagnostics& diag) {
  data_ = &data;
  // The data file is named relative to the current directory, so a target holding that directory
  // holds the file too.
  if (data.opened() != nullptr && holds_current_directory(dir_)) {
    diag.error("will not replace " + dir_ + ": it holds the data file " + std::string(kInputName));
    return false;
  }
  return replacement_.begin(dir_, diag);
}

bool SiteDirectory::finish(const WritePage& write, Diagnostics& diag) {
  Writer unused;
  DirectoryFiles files(replacement_);
  DirectoryOutput output(unused, files);
  if (!write(output) || replacement_.interrupted()) return false;
  // Asked after the writing, so that a change made meanwhile is noticed before the commit.
  if (data_ != nullptr && !data_->unchanged(diag)) return false;
  return replacement_.commit(diag);
}

}  // namespace genlist
