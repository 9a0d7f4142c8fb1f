// Safe replacement of an output file: the new contents go to an unnamed file in the old one's
// directory, which is given a name and renamed over the old file only once it is complete.
#include "common/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>

#include "common/random_name.h"

namespace genlist {

namespace {

struct PathParts {
  std::string dir;
  std::string base;
};

PathParts split_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir == ".") return name;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Follows a chain of symbolic links to the name it ends in, existing or not: that name is the
// one the new file must take, so the links themselves stay as they are.
std::string follow_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    ssize_t size = ::readlink(path.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) break;
    std::string next(target, static_cast<std::size_t>(size));
    path = next[0] == '/' ? next : join(split_path(path).dir, next);
  }
  return path;
}

// Whether the file at `target` (which stat() found as `st`) is the kept file under its own
// name. Another hard link to it is only another name: replacing that one leaves the data where
// it was.
bool is_kept(const std::string& target, const struct stat& st, const ReplaceOptions& options) {
  const struct stat& keep = *options.keep;
  if (st.st_dev != keep.st_dev || st.st_ino != keep.st_ino) return false;
  // With a single name, the kept file's name is this one, even if it was renamed since.
  if (st.st_nlink <= 1 || options.keep_path.empty()) return true;
  const PathParts mine = split_path(target);
  const PathParts kept = split_path(follow_links(options.keep_path));
  if (mine.base != kept.base) return false;
  struct stat a {
  }, b{};
  if (::stat(mine.dir.c_str(), &a) != 0 || ::stat(kept.dir.c_str(), &b) != 0) return true;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A short name that no page name can make too long. Clashes are retried, so the name need only
// be unlikely to be taken, not secret.
std::string temporary_name() {
  return std::string(kTemporaryPrefix) + random_name_part();
}

// The new file while it is written. Unnamed where the file system allows, so that however the
// program ends before the file is complete (a signal, a crash, SIGBUS from a shortened input),
// nothing is left behind; named from the start elsewhere. While it has a name, SIGINT, SIGTERM
// and SIGHUP are held back, so that they end the run only once the name is gone again: renamed
// over the old file, or removed. Only a signal not held (SIGKILL, SIGQUIT) or a crash in that
// time can leave the name.
struct Temporary {
  int fd = -1;
  std::string name;  // empty while unnamed
};

// Opens the temporary file in `dirfd`, holding the signals in `held` when it has a name; 0 or the
// errno. A file system without unnamed files has the signals held for the whole writing: handled
// at once, they would leave the file, and no handler is installed to remove it.
int open_temporary(int dirfd, bool unnamed, Temporary& temp, std::optional<HeldSignals>& held) {
  if (unnamed) {
    temp.fd = ::openat(dirfd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (temp.fd >= 0) return 0;
    // These say the file system (or the kernel) cannot make unnamed files.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  held.emplace();
  int err = EEXIST;
  for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
    const std::string name = temporary_name();
    temp.fd = ::openat(dirfd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (temp.fd >= 0) {
      temp.name = name;
      return 0;
    }
    err = errno;
  }
  held.reset();
  return err;
}

// Gives the unnamed file open as `fd` the name `name` in `dirfd`, which must be free; 0 or the
// errno (EEXIST when the name is taken).
int link_unnamed(int fd, int dirfd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int rc = ::linkat(AT_FDCWD, self.c_str(), dirfd, name.c_str(), AT_SYMLINK_FOLLOW);
  // Without /proc, the descriptor itself can be linked by callers allowed to.
  if (rc != 0 && errno == ENOENT) rc = ::linkat(fd, "", dirfd, name.c_str(), AT_EMPTY_PATH);
  return rc == 0 ? 0 : errno;
}

// Gives the complete unnamed file a temporary name in `dirfd`, from which it is renamed over the
// old file (a link cannot replace a name); 0 or the errno.
int name_temporary(int dirfd, Temporary& temp) {
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = temporary_name();
    const int err = link_unnamed(temp.fd, dirfd, name);
    if (err == 0) {
      temp.name = name;
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Renames the complete file `temp` in `dirfd` to `base` only while that name is free, in one
// step, so that a file that appeared meanwhile is never replaced; 0 or the errno (EEXIST when
// the name is taken). Where the file system cannot rename so, the file is linked to the name,
// which fails as well when it is taken, and its temporary name removed.
int rename_if_free(int dirfd, const std::string& temp, const std::string& base) {
  if (::renameat2(dirfd, temp.c_str(), dirfd, base.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::linkat(dirfd, temp.c_str(), dirfd, base.c_str(), 0) != 0) return errno;
  ::unlinkat(dirfd, temp.c_str(), 0);
  return 0;
}

// Reads up to `limit` of the first bytes of the file `path` into `lead`; 0 or the errno.
int read_lead(const std::string& path, std::size_t limit, std::string& lead) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  lead.resize(limit);
  std::size_t got = 0;
  int err = 0;
  while (got < limit) {
    const ssize_t n = ::read(fd, lead.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  lead.resize(got);
  return err;
}

// Gives the new file the old one's owner and group where the caller may (root, or a group the
// caller is in, say in a setgid directory), then its permission bits: after the owner, since a
// change of owner can clear set-id bits. 0 or the errno.
int settle_owner_and_mode(int fd, bool exists, const struct stat& old) {
  mode_t mode;
  if (exists) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return errno;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      if (errno != EPERM) return errno;
      if (now.st_gid != old.st_gid && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 &&
          errno != EPERM) {
        return errno;
      }
    }
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return ::fchmod(fd, mode) != 0 ? errno : 0;
}

// Writes the contents to fd; false with err = 0 when the producer gave up.
bool write_to_fd(int fd, const Produce& produce, int& err) {
  try {
    Writer out(fd);
    if (!produce(out)) {
      err = 0;
      return false;
    }
    if (!out.flush()) {
      err = out.error();
      return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
    return false;
  }
}

}  // namespace

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (fd_ >= 0 && !temp_name_.empty()) ::unlinkat(dirfd_, temp_name_.c_str(), 0);
  held_.reset();
  if (dirfd_ >= 0) ::close(dirfd_);
}

FileReplacement::Way FileReplacement::begin(const std::string& name, Diagnostics& diag,
                                            const ReplaceOptions& options) {
  name_ = name;
  options_ = &options;
  auto report = [&](const std::string& message) {
    diag.error(message);
    return way_ = Way::kFailed;
  };
  auto fail = [&](int err) {
    return report("cannot write " + (name.empty() ? std::string("''") : name) + ": " +
                  std::strerror(err));
  };
  if (name.empty()) return fail(ENOENT);

  struct stat st {};
  exists_ = ::stat(name.c_str(), &st) == 0;
  if (!exists_ && errno != ENOENT) return fail(errno);
  const std::string target = follow_links(name);
  if (exists_ && options.keep != nullptr && is_kept(target, st, options)) {
    return report(options.keep_message);
  }
  if (exists_ && S_ISDIR(st.st_mode)) return fail(EISDIR);
  const bool keep_existing = !options.exists_message.empty();
  if (exists_ && S_ISREG(st.st_mode) && keep_existing) return report(options.exists_message);

  struct stat out {};
  if (exists_ && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
      out.st_ino == st.st_ino) {
    // The page is the program's own standard output (say /dev/stdout sent to a file): go on
    // where the console report ended instead of starting the file over.
    to_stdout_ = true;
    return way_ = Way::kDirect;
  }
  // A device or a pipe is opened only when its contents are ready: a pipe's open waits for
  // its reader.
  if (exists_ && !S_ISREG(st.st_mode)) return way_ = Way::kDirect;

  // A page its user may not write is not replaced, as the shell's `>` would not write it,
  // although the directory would allow the rename.
  if (exists_ && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
  if (exists_ && options.may_replace) {
    std::string lead;
    const int err = read_lead(target, kLeadBytes, lead);
    if (err != 0) {
      return report("cannot read " + name + " to see what it holds: " + std::strerror(err));
    }
    if (!options.may_replace(lead)) return report(options.refuse_message);
  }
  const PathParts parts = split_path(target);
  base_ = parts.base;
  dirfd_ = ::open(parts.dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dirfd_ < 0) return fail(errno);
  Temporary temp;
  int err = open_temporary(dirfd_, options.unnamed_temporary, temp, held_);
  if (err != 0) {
    // The page itself could be written, so say what stands in the way: the page is never
    // written in place, where a failure would leave it half new.
    if (exists_) {
      return report("cannot create a temporary file in " + parts.dir + ": " + std::strerror(err));
    }
    return fail(err);
  }
  fd_ = temp.fd;
  temp_name_ = temp.name;
  settle_error_ = settle_owner_and_mode(fd_, exists_, st);
  return way_ = Way::kTemporary;
}

bool FileReplacement::finish(const Produce& produce, Diagnostics& diag) {
  const ReplaceOptions& options = *options_;
  auto report = [&](const std::string& message) {
    diag.error(message);
    return false;
  };
  auto fail = [&](int err) {
    if (err == 0) return false;
    return report("cannot write " + (name_.empty() ? std::string("''") : name_) + ": " +
                  std::strerror(err));
  };
  auto still_valid = [&] { return !options.still_valid || options.still_valid(); };
  if (way_ == Way::kFailed) return false;

  int err = 0;
  // A file written directly, not replaced: its contents, then the input check.
  auto write_directly = [&](int fd) {
    if (!write_to_fd(fd, produce, err)) return fail(err);
    return still_valid();
  };
  if (way_ == Way::kDirect) {
    if (to_stdout_) return write_directly(STDOUT_FILENO);
    const int fd = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    const bool ok = write_directly(fd);
    if (::close(fd) != 0 && ok) return fail(errno);
    return ok;
  }

  const bool keep_existing = !options.exists_message.empty();
  err = settle_error_;
  bool ok = err == 0 && write_to_fd(fd_, produce, err);
  if (ok && !still_valid()) {
    ok = false;
    err = 0;
  }
  Temporary temp{fd_, temp_name_};
  if (ok && temp.name.empty()) {
    held_.emplace();
    err = name_temporary(dirfd_, temp);
    ok = err == 0;
  }
  fd_ = -1;
  if (::close(temp.fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // A run interrupted while the file had its name keeps the old file, as one interrupted before.
  if (ok && held_ && held_->ending()) {
    ok = false;
    err = 0;
  }
  bool taken = false;  // the name was free at the start and is no longer
  if (ok && keep_existing) {
    err = rename_if_free(dirfd_, temp.name, base_);
    taken = err == EEXIST;
    ok = err == 0;
  } else if (ok && ::renameat(dirfd_, temp.name.c_str(), dirfd_, base_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok && !temp.name.empty()) ::unlinkat(dirfd_, temp.name.c_str(), 0);
  // A signal held back ends the run here, with no name of the temporary file left.
  held_.reset();
  ::close(dirfd_);
  dirfd_ = -1;
  way_ = Way::kFailed;
  if (taken) return report(options.exists_message);
  return ok ? true : fail(err);
}

bool replace_file(const std::string& name, const Produce& produce, Diagnostics& diag,
                  const ReplaceOptions& options) {
  FileReplacement replacement;
  if (replacement.begin(name, diag, options) == FileReplacement::Way::kFailed) return false;
  return replacement.finish(produce, diag);
}

}  // namespace genlist
