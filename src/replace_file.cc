// Safe replacement of an output file: the new contents go to a temporary file beside the old
// one, which is renamed over it only when complete.
#include "replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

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

// Follows a chain of symbolic links that ends in a name that does not exist yet, so the new page
// is created where the link points and the link stays.
std::string follow_dangling_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
    if (size < 0) break;
    std::string next(target, static_cast<std::size_t>(size));
    if (next.empty() || next[0] != '/') next = split_path(path).dir.append("/").append(next);
    path = next;
  }
  return path;
}

// Writes the contents to fd; false with err = 0 when the producer gave up.
bool write_to_fd(int fd, const Produce& produce, int& err) {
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
}

}  // namespace

bool replace_file(const std::string& name, const Produce& produce, Diagnostics& diag,
                  const ReplaceOptions& /*options*/) {
  auto fail = [&](int err) {
    if (err == 0) return false;
    diag.error("cannot write " + (name.empty() ? std::string("''") : name) + ": " +
               std::strerror(err));
    return false;
  };
  if (name.empty()) return fail(ENOENT);

  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);

  int err = 0;
  struct stat out {};
  if (exists && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
      out.st_ino == st.st_ino) {
    // The page is the program's own standard output (say /dev/stdout sent to a file): go on
    // where the console report ended instead of starting the file over.
    return write_to_fd(STDOUT_FILENO, produce, err) ? true : fail(err);
  }

  if (exists && !S_ISREG(st.st_mode)) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    bool ok = write_to_fd(fd, produce, err);
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    return ok ? true : fail(err);
  }

  std::string target;
  if (exists) {
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) return fail(errno);
    target = real;
    std::free(real);
  } else {
    target = follow_dangling_links(name);
  }
  PathParts parts = split_path(target);
  std::string temp = parts.dir + "/." + parts.base + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);

  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = true;
  if (::fchmod(fd, mode) != 0) {
    ok = false;
    err = errno;
  }
  if (ok) ok = write_to_fd(fd, produce, err);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  return true;
}

}  // namespace genlist
