// Reading the individual data file into the record table.
#ifndef GENLIST_READER_H
#define GENLIST_READER_H

#include <sys/stat.h>

#include <string_view>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/record_table.h"

namespace genlist {

/// The data file's fixed name, in the current working directory.
inline constexpr std::string_view kInputName = "idata.kvr";

/// Reads the bytes of a data file into `table` (which refers to them, so they must outlive it),
/// echoing each record and the count on `console`. Problems in the data are warned about on
/// `diag`; the read itself cannot fail.
void read_data(std::string_view bytes, RecordTable& table, Writer& console, Diagnostics& diag);

/// Opens the data file `path` and reads it as above; false (with one error on `diag`) when it
/// cannot be opened or read, memory that runs out included. `opened`, when given, receives what
/// fstat() said of the file once it was open.
bool read_data_file(const char* path, RecordTable& table, Writer& console, Diagnostics& diag,
                    struct stat* opened = nullptr);

/// Whether the data file `path` is still the file read_data_file() opened as `opened`, with the
/// same size, modification and status-change times; false (with one error on `diag`) when it
/// changed, since a page made from it may then hold neither the old data nor the new.
bool data_file_unchanged(const char* path, const struct stat& opened, Diagnostics& diag);

}  // namespace genlist

#endif  // GENLIST_READER_H
