// Listing output: cleaning the shown fields and writing the HTML page.
#ifndef GENLIST_LISTING_H
#define GENLIST_LISTING_H

#include <string>

#include "io.h"
#include "record_table.h"

namespace genlist {

/// Turns record n's stored identifier, name, sex and date lines into the text the page shows,
/// in place. Runs once per record: each run drops four more leading characters.
void clean_i_fields(RecordTable& table, std::size_t n);

/// Writes the whole page to `page`, cleaning each record just before its entry.
void write_i_data(RecordTable& table, Writer& page);

/// Writes the page to the file `name` without ever leaving a partial page behind: a regular
/// file (or a new one) is replaced only once the new page is complete; a device, pipe or the
/// program's own standard output is written directly. False, with one error on `diag`, on
/// any failure.
bool write_page_file(const std::string& name, RecordTable& table, Diagnostics& diag);

}  // namespace genlist

#endif  // GENLIST_LISTING_H
