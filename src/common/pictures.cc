// Finding the pages' pictures where the package keeps them, and putting them beside a new data
// file, so the page genlist makes from it shows them without the user having to find them.
#include "common/pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/mapped_file.h"
#include "common/writer.h"

#ifndef GENLIST_PICTURE_DIR
#define GENLIST_PICTURE_DIR "../share/genlist"
#endif
#ifndef GENLIST_BUILD_PICTURE_DIR
#define GENLIST_BUILD_PICTURE_DIR "share/genlist"
#endif

namespace genlist {

namespace {

// The directory part of a path, with its slash ("dir/", "/"), or "" for a bare name.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Writes `bytes` as the new file `path`; O_EXCL makes sure no file already there is touched.
// 0, or the errno of the failure (a file started here is removed again).
int create_file(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = write_all(fd, bytes);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) (void)::unlink(path.c_str());
  return err;
}

// The running program's directory, with its slash, into `dir`; false when its path cannot be
// read.
bool program_dir(std::string& dir) {
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= exe.size()) return false;
  exe.resize(static_cast<std::size_t>(n));
  dir = directory_of(exe);
  return true;
}

}  // namespace

std::string installed_picture_dir() {
  std::string dir;
  return program_dir(dir) ? dir + GENLIST_PICTURE_DIR : std::string();
}

std::vector<std::string> picture_dirs() {
  std::string dir;
  if (!program_dir(dir)) return {};
  return {dir + GENLIST_PICTURE_DIR, dir + GENLIST_BUILD_PICTURE_DIR};
}

std::string find_picture(std::string_view name, const std::vector<std::string>& dirs) {
  if (dirs.empty()) return {};
  for (const std::string& dir : dirs) {
    std::string path = dir + "/" + std::string(name);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  }
  return dirs.front() + "/" + std::string(name);
}

std::vector<std::string_view> add_pictures(const std::string& source_dir,
                                           const std::string& data_file, Diagnostics& diag) {
  std::vector<std::string_view> added;
  const std::string target_dir = directory_of(data_file);
  for (const std::string_view name : kPictureNames) {
    const std::string target = target_dir + std::string(name);
    struct stat st {};
    // Anything of that name, even a dangling link, is the user's and stays as it is.
    if (::lstat(target.c_str(), &st) == 0) continue;
    // Told whatever the warnings before it were (those beyond a limit are held back): without
    // this the page shows broken pictures and the user would not know why.
    if (source_dir.empty()) {
      diag.error("cannot find where the pictures are kept (the program's own path is unknown); " +
                 target + " is not added");
      continue;
    }
    const std::string source = source_dir + "/" + std::string(name);
    MappedFile picture;
    int err = picture.open(source.c_str());
    if (err == 0) err = picture.load(MappedFile::Access::kAll);
    if (err != 0) {
      std::string message = "cannot read " + source + ": ";
      message += std::strerror(err);
      message += "; " + target + " is not added";
      diag.error(message);
      continue;
    }
    if (err = create_file(target, picture.bytes()); err != 0) {
      // Made by someone else in the meantime: theirs stays.
      if (err == EEXIST) continue;
      diag.error("cannot write " + target + ": " + std::strerror(err));
      continue;
    }
    added.push_back(name);
  }
  return added;
}

std::string pictures_added(const std::vector<std::string_view>& added) {
  if (added.empty()) return {};
  std::string words;
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (i > 0) words += i + 1 == added.size() ? " and " : ", ";
    words += added[i];
  }
  return words + " added beside it";
}

}  // namespace genlist
