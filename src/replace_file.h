// Safe replacement of an output file: a complete new file or none, never a partial one.
#ifndef GENLIST_REPLACE_FILE_H
#define GENLIST_REPLACE_FILE_H

#include <functional>
#include <string>

#include "diagnostics.h"
#include "writer.h"

namespace genlist {

/// Writes a file's new contents; false abandons the file (the producer has said why).
using Produce = std::function<bool(Writer& out)>;

/// What replace_file() must watch for besides the file itself.
struct ReplaceOptions {};

/// Writes the file `name` with `produce` without ever leaving a partial file behind: a regular
/// file (or a new one) is replaced only once the new contents are complete and written; a
/// device, pipe or the program's own standard output is written directly. False, with one
/// error on `diag` (unless `produce` gave up), on any failure; the old file is then kept.
bool replace_file(const std::string& name, const Produce& produce, Diagnostics& diag,
                  const ReplaceOptions& options = {});

}  // namespace genlist

#endif  // GENLIST_REPLACE_FILE_H
