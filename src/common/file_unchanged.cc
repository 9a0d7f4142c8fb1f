// An input compared with what fstat() said of it when it was opened.
#include "common/file_unchanged.h"

namespace genlist {

namespace {

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool file_unchanged(const char* path, const struct stat& opened) {
  // A pipe or device has no contents to compare, and its times change with every write.
  if (!S_ISREG(opened.st_mode)) return true;
  struct stat now {};
  // The modification time can be set back (touch -r) after a rewrite that keeps the size; the
  // status-change time cannot, and any write, truncation or such a touch moves it.
  return ::stat(path, &now) == 0 && now.st_dev == opened.st_dev && now.st_ino == opened.st_ino &&
         now.st_size == opened.st_size && same_time(now.st_mtim, opened.st_mtim) &&
         same_time(now.st_ctim, opened.st_ctim);
}

}  // namespace genlist
