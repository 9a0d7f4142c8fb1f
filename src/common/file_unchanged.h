// Whether an input file is still the one that was opened, as it was then.
#ifndef GENLIST_FILE_UNCHANGED_H
#define GENLIST_FILE_UNCHANGED_H

#include <sys/stat.h>

namespace genlist {

/// Whether `path` still names the file that fstat() saw as `opened`, with the same size,
/// modification time and status-change time; always true when `opened` is not a regular file.
bool file_unchanged(const char* path, const struct stat& opened);

}  // namespace genlist

#endif  // GENLIST_FILE_UNCHANGED_H
