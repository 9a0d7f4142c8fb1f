// Safe replacement of an output directory: the new one is made beside the old under a hidden
// name, filled through its descriptor, marked, and exchanged with the old in one rename; only
// then is the old tree removed, without following a symbolic link out of it.
#include "common/replace_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <vector>

#include "common/held_signals.h"
#include "common/random_name.h"
#include "common/writer.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

// The signal that arrived first while a replacement was under way, or 0. Only recorded here:
// the writer stops at its next file and the replacement ends the run once its directory is gone.
volatile std::sig_atomic_t caught_signal = 0;

extern "C" void record_signal(int sig) {
  if (caught_signal == 0) caught_signal = sig;
}

}  // namespace

namespace genlist {

namespace {

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP};

// One replacement at a time owns the handlers.
bool replacing = false;

constexpr std::string_view kMarkerText =
    "This directory was written by genlist, which replaces all of it on its next run.\n";

// renameat2() by its system call where the C library has no wrapper for it.
int rename2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
  return ::renameat2(from_dir, from, to_dir, to, flags);
#else
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
#endif
}

// These say the file system (or the kernel) cannot rename so.
bool rename_unsupported(int err) {
  return err == EINVAL || err == ENOSYS;
}

// A hidden name beside the directory, ".NAME.genlist-XXXXXX", that says whose it is. Clashes are
// retried, so it need only be unlikely to be taken, not secret.
std::string hidden_name(const std::string& base) {
  static constexpr std::string_view kMiddle = ".genlist-";
  // A name near the longest allowed is cut, on a UTF-8 boundary, so the hidden one fits.
  std::size_t keep = std::min<std::size_t>(base.size(), NAME_MAX - 1 - kMiddle.size() - 6);
  while (keep > 0 && keep < base.size() &&
         (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  std::string name(1, '.');
  name.append(base, 0, keep);
  name += kMiddle;
  name += random_name_part();
  return name;
}

// What stands at the directory's name.
enum class Target {
  kAbsent,     // nothing: the new directory takes the free name
  kAccepted,   // an empty directory, or one holding the marker
  kLink,       // a symbolic link
  kFile,       // a regular file
  kOther,      // a device, a pipe, a socket
  kMount,      // a directory on a file system of its own
  kNotEmpty,   // a directory with other files and no marker
  kError,      // could not be looked at: `err`
  kReadError,  // a directory that could not be read: `err`
};

// Looks at `base` in `parent_fd` (whose own status is `parent`) without following a link;
// `st` gets what stands there.
Target look_at(int parent_fd, const struct stat& parent, const std::string& base, struct stat& st,
               int& err) {
  if (::fstatat(parent_fd, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    err = errno;
    return err == ENOENT ? Target::kAbsent : Target::kError;
  }
  if (S_ISLNK(st.st_mode)) return Target::kLink;
  if (S_ISREG(st.st_mode)) return Target::kFile;
  if (!S_ISDIR(st.st_mode)) return Target::kOther;
  if (st.st_dev != parent.st_dev) return Target::kMount;
  const int fd = ::openat(parent_fd, base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat opened {};
  if (fd < 0 || ::fstat(fd, &opened) != 0) {
    err = errno;
    if (fd >= 0) ::close(fd);
    return Target::kReadError;
  }
  // Replaced between the two looks: judged as what was opened.
  st = opened;
  struct stat marker {};
  if (::fstatat(fd, std::string(kSiteMarker).c_str(), &marker, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(marker.st_mode)) {
    ::close(fd);
    return Target::kAccepted;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    err = errno;
    ::close(fd);
    return Target::kReadError;
  }
  Target verdict = Target::kAccepted;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      verdict = Target::kNotEmpty;
      break;
    }
  }
  if (verdict == Target::kAccepted && errno != 0) {
    err = errno;
    verdict = Target::kReadError;
  }
  ::closedir(dir);
  return verdict;
}

// Removes `name` in `dir_fd` and, for a directory, everything under it, never following a
// symbolic link (a link is removed, not what it points to) nor entering another file system.
// `expected`, when given, is the file `name` must be: anything else there is left alone. 0 or
// the errno of the first failure; the rest is removed all the same.
int remove_tree(int dir_fd, const char* name, dev_t dev, const struct stat* expected,
                int depth = 0) {
  struct stat st {};
  if (::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT ? 0 : errno;
  if (expected != nullptr && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino)) {
    return ESTALE;
  }
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(dir_fd, name, 0) == 0 ? 0 : errno;
  if (st.st_dev != dev) return EXDEV;
  if (depth > 1000) return ELOOP;
  // A directory of the caller's that it may not read or write (a site made read-only) is given
  // those rights first, since its removal is all that follows; through its descriptor, so no
  // link put in its place meanwhile is followed.
  if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == ::geteuid()) {
    const int path_fd = ::openat(dir_fd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat same {};
    if (path_fd >= 0 && ::fstat(path_fd, &same) == 0 && same.st_ino == st.st_ino &&
        same.st_dev == st.st_dev) {
      const std::string self = "/proc/self/fd/" + std::to_string(path_fd);
      (void)::chmod(self.c_str(), (same.st_mode & 07777) | S_IRWXU);
    }
    if (path_fd >= 0) ::close(path_fd);
  }
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev) {
    ::close(fd);
    return ESTALE;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // The names first: a directory read while its entries go may skip some.
  std::vector<std::string> names;
  int err = 0;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  if (errno != 0) err = errno;
  for (const std::string& entry : names) {
    const int e = remove_tree(::dirfd(dir), entry.c_str(), dev, nullptr, depth + 1);
    if (err == 0) err = e;
  }
  ::closedir(dir);
  if (::unlinkat(dir_fd, name, AT_REMOVEDIR) != 0 && err == 0) err = errno;
  return err;
}

// A name for a file of the new directory: a plain one, neither "." nor "..".
bool plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

std::string error_text(int err) {
  return std::strerror(err);
}

}  // namespace

bool DirectoryReplacement::fail(Diagnostics& diag, const std::string& message) {
  diag.error(message);
  return false;
}

bool DirectoryReplacement::begin(const std::string& dir, Diagnostics& diag) {
  if (replacing || parent_fd_ >= 0) {
    return fail(diag, "cannot write " + dir + ": another directory is being replaced");
  }
  dir_ = dir;
  const std::string named = "'" + dir + "'";
  const std::string nothing = "; nothing was written";
  // "site/" is the directory "site"; "." and ".." are replaced by their own names.
  std::string path = dir;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last == "." || last == "..") {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return fail(diag, "cannot write " + named + ": " + error_text(errno));
    path = real;
    std::free(real);
  }
  if (path.empty()) return fail(diag, "cannot write " + named + ": " + error_text(ENOENT));
  if (path == "/") return fail(diag, named + " is the root directory" + nothing);
  const std::size_t cut = path.rfind('/');
  const std::string parent =
      cut == std::string::npos ? std::string(".") : (cut == 0 ? "/" : path.substr(0, cut));
  base_ = cut == std::string::npos ? path : path.substr(cut + 1);
  parent_ = parent;

  parent_fd_ = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat parent_st {};
  if (parent_fd_ < 0 || ::fstat(parent_fd_, &parent_st) != 0) {
    const int err = errno;
    if (parent_fd_ >= 0) ::close(parent_fd_);
    parent_fd_ = -1;
    return fail(diag, "cannot write " + named + ": " + parent + ": " + error_text(err));
  }
  auto refuse = [&](const std::string& why) {
    ::close(parent_fd_);
    parent_fd_ = -1;
    return fail(diag, named + why + nothing);
  };
  int err = 0;
  switch (look_at(parent_fd_, parent_st, base_, old_, err)) {
    case Target::kAbsent:
      exists_ = false;
      break;
    case Target::kAccepted:
      exists_ = true;
      break;
    case Target::kLink:
      return refuse(" is a symbolic link, not a directory genlist wrote");
    case Target::kFile:
      return refuse(" is a file, not a directory");
    case Target::kOther:
      return refuse(" is neither a directory nor a file");
    case Target::kMount:
      return refuse(" is a mount point, which cannot be replaced by a rename");
    case Target::kNotEmpty:
      return refuse(" is not empty and is no site genlist wrote (it has no " +
                    std::string(kSiteMarker) + ")");
    case Target::kError:
      return refuse(": " + error_text(err));
    case Target::kReadError:
      return refuse(" cannot be read to see what it holds: " + error_text(err));
  }

  // From here on a signal is only recorded, so that the new directory goes before the run ends.
  replacing = true;
  catching_ = true;
  sigset_t blocked;
  pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    struct sigaction now {};
    now.sa_handler = record_signal;
    now.sa_flags = SA_RESTART;
    sigemptyset(&now.sa_mask);
    if (::sigaction(kCaught[i], nullptr, &previous_[i]) != 0) continue;
    // Ignored (nohup) stays ignored: it is no reason to stop.
    if ((previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN) continue;
    replaced_[i] = ::sigaction(kCaught[i], &now, nullptr) == 0;
    watched_[i] = replaced_[i] && sigismember(&blocked, kCaught[i]) == 0;
  }

  err = EEXIST;
  for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
    temp_ = hidden_name(base_);
    err = ::mkdirat(parent_fd_, temp_.c_str(), 0777) == 0 ? 0 : errno;
  }
  if (err == 0) {
    new_fd_ = ::openat(parent_fd_, temp_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (new_fd_ < 0 || ::fstat(new_fd_, &new_) != 0) {
      err = errno;
      if (new_fd_ >= 0) ::close(new_fd_);
      new_fd_ = -1;
      ::unlinkat(parent_fd_, temp_.c_str(), AT_REMOVEDIR);
    }
  }
  // The old directory's group where the caller may give it (a web server's, say), and its
  // set-group-ID bit so the files take that group too; its exact mode comes at commit(), since
  // one without write permission would let no file be made.
  if (err == 0 && exists_) {
    if (new_.st_gid != old_.st_gid && ::fchown(new_fd_, static_cast<uid_t>(-1), old_.st_gid) != 0 &&
        errno != EPERM) {
      err = errno;
    }
    if (err == 0 && ::fchmod(new_fd_, (old_.st_mode & 07777) | S_IRWXU) != 0) err = errno;
  }
  if (err != 0) {
    const std::string message =
        "cannot make a new directory beside " + named + ": " + error_text(err) + nothing;
    if (new_fd_ >= 0) {
      ::close(new_fd_);
      new_fd_ = -1;
      remove_tree(parent_fd_, temp_.c_str(), new_.st_dev, &new_);
    }
    temp_.clear();
    ::close(parent_fd_);
    parent_fd_ = -1;
    diag.error(message);
    let_signals_go();
    return false;
  }
  return true;
}

std::string DirectoryReplacement::beside(const std::string& name) const {
  if (parent_ == ".") return name;
  return parent_ == "/" ? "/" + name : parent_ + "/" + name;
}

std::string DirectoryReplacement::file_path(std::string_view name) const {
  std::string path = dir_;
  if (!path.empty() && path.back() != '/') path += '/';
  return path += name;
}

bool DirectoryReplacement::write_named(std::string_view name, const Produce& produce,
                                       Diagnostics& diag) {
  auto failed = [&](int err) {
    return fail(diag, "cannot write " + file_path(name) + ": " + error_text(err));
  };
  if (new_fd_ < 0) return failed(EBADF);
  if (!plain_name(name)) return failed(EINVAL);
  const std::string file(name);
  const int fd =
      ::openat(new_fd_, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failed(errno);
  int err = 0;
  bool ok = false;
  try {
    Writer out(fd);
    ok = produce(out);
    if (ok && !out.flush()) {
      ok = false;
      err = out.error();
    }
  } catch (const std::bad_alloc&) {
    err = ENOMEM;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return true;
  // The file goes with the directory; a producer that gave up has said why.
  return err == 0 ? false : failed(err);
}

bool DirectoryReplacement::write_file(std::string_view name, const Produce& produce,
                                      Diagnostics& diag) {
  if (name == kSiteMarker) {
    return fail(diag, "cannot write " + file_path(name) + ": " + error_text(EEXIST));
  }
  return write_named(name, produce, diag);
}

bool DirectoryReplacement::copy_file(const std::string& from, std::string_view name,
                                     Diagnostics& diag) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) {
    const int err = errno;
    if (in >= 0) ::close(in);
    return fail(diag, "cannot read " + from + ": " + error_text(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(in);
    return fail(diag, "cannot copy " + from + ": it is not a regular file");
  }
  const bool ok = write_file(
      name,
      [&](Writer& out) {
        char buf[1 << 16];
        for (;;) {
          const ssize_t n = ::read(in, buf, sizeof buf);
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return fail(diag, "cannot read " + from + ": " + error_text(errno));
          if (n == 0) return true;
          out.put(std::string_view(buf, static_cast<std::size_t>(n)));
        }
      },
      diag);
  ::close(in);
  return ok;
}

bool DirectoryReplacement::interrupted() const {
  return catching_ && caught_signal != 0;
}

bool DirectoryReplacement::commit(Diagnostics& diag) {
  if (new_fd_ < 0 || committed_ || interrupted()) return false;
  const std::string named = "'" + dir_ + "'";
  const std::string nothing = "; nothing was replaced";
  if (!write_named(
          kSiteMarker,
          [](Writer& out) {
            out.put(kMarkerText);
            return true;
          },
          diag)) {
    return false;
  }
  // The files are not synced one by one, as replace_file() does not sync its file: the rename
  // orders them before it on the file systems that promise so for a replaced file.
  if (exists_ && ::fchmod(new_fd_, old_.st_mode & 07777) != 0) {
    return fail(diag, "cannot give the new directory the permissions of " + named + ": " +
                          error_text(errno) + nothing);
  }
  std::string old_name;  // where the old tree is once the new one is in place
  {
    HeldSignals held;
    // A signal pending here, as one recorded before, keeps the old directory.
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
      if (watched_[i] && sigismember(&pending, kCaught[i]) == 1) return false;
    }
    if (interrupted()) return false;
    // Someone else's directory that took the name meanwhile is neither replaced nor removed.
    struct stat parent_st {};
    struct stat now {};
    int err = 0;
    if (::fstat(parent_fd_, &parent_st) != 0) err = errno;
    const Target target =
        err == 0 ? look_at(parent_fd_, parent_st, base_, now, err) : Target::kError;
    const bool same = exists_ ? target == Target::kAccepted && now.st_dev == old_.st_dev &&
                                    now.st_ino == old_.st_ino
                              : target == Target::kAbsent;
    if (!same) return fail(diag, named + " changed while the new one was written" + nothing);

    if (!exists_) {
      int rc = rename2(parent_fd_, temp_.c_str(), parent_fd_, base_.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && rename_unsupported(errno)) {
        rc = ::renameat(parent_fd_, temp_.c_str(), parent_fd_, base_.c_str());
      }
      if (rc != 0) {
        err = errno;
        if (err == EEXIST || err == ENOTEMPTY) {
          return fail(diag, named + " changed while the new one was written" + nothing);
        }
        return fail(diag, "cannot put the new directory in place of " + named + ": " +
                              error_text(err) + nothing);
      }
    } else if (exchange_ && rename2(parent_fd_, temp_.c_str(), parent_fd_, base_.c_str(),
                                    RENAME_EXCHANGE) == 0) {
      old_name = temp_;
    } else if (exchange_ && !rename_unsupported(errno)) {
      return fail(diag, "cannot put the new directory in place of " + named + ": " +
                            error_text(errno) + nothing);
    } else {
      // Without an exchange the old directory goes aside first, over an empty directory made
      // for it, so the name is missing for the moment between the two renames.
      err = EEXIST;
      for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
        old_name = hidden_name(base_);
        err = ::mkdirat(parent_fd_, old_name.c_str(), 0700) == 0 ? 0 : errno;
      }
      if (err == 0 && ::renameat(parent_fd_, base_.c_str(), parent_fd_, old_name.c_str()) != 0) {
        err = errno;
        ::unlinkat(parent_fd_, old_name.c_str(), AT_REMOVEDIR);
      } else if (err == 0 &&
                 ::renameat(parent_fd_, temp_.c_str(), parent_fd_, base_.c_str()) != 0) {
        err = errno;
        if (::renameat(parent_fd_, old_name.c_str(), parent_fd_, base_.c_str()) != 0) {
          return fail(diag, "cannot put the new directory in place of " + named + ": " +
                                error_text(err) + "; the old one is left as " + beside(old_name));
        }
      }
      if (err != 0) {
        return fail(diag, "cannot put the new directory in place of " + named + ": " +
                              error_text(err) + nothing);
      }
    }
    committed_ = true;
  }
  ::close(new_fd_);
  new_fd_ = -1;
  bool ok = true;
  if (exists_) {
    const int err = remove_tree(parent_fd_, old_name.c_str(), old_.st_dev, &old_);
    if (err != 0) {
      ok = fail(diag, "the new " + named + " is in place, but the old one could not be removed: " +
                          error_text(err) + "; what is left of it is " + beside(old_name));
    }
  }
  ::close(parent_fd_);
  parent_fd_ = -1;
  let_signals_go();
  return ok;
}

void DirectoryReplacement::let_signals_go() {
  if (!catching_) return;
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    if (replaced_[i]) ::sigaction(kCaught[i], &previous_[i], nullptr);
    replaced_[i] = false;
    watched_[i] = false;
  }
  catching_ = false;
  replacing = false;
  const int sig = caught_signal;
  caught_signal = 0;
  // Ends the run as the signal would have, now that nothing is left beside the directory.
  if (sig != 0) ::raise(sig);
}

DirectoryReplacement::~DirectoryReplacement() {
  if (new_fd_ >= 0) ::close(new_fd_);
  if (!committed_ && !temp_.empty() && parent_fd_ >= 0) {
    remove_tree(parent_fd_, temp_.c_str(), new_.st_dev, &new_);
  }
  if (parent_fd_ >= 0) ::close(parent_fd_);
  let_signals_go();
}

}  // namespace genlist
