// What every page writer is given: the page, and the records read once.
#include "genlist/page_writer.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "genlist/reader.h"

namespace genlist {

bool PageOutput::mend(std::size_t, std::size_t, std::string_view) {
  return false;
}

const RecordTable* RecordSource::table() {
  if (!table_ && !failed_) {
    try {
      table_.emplace();
      table_->set_source(bytes_, owner_);
      const AfterRecords after = read_records(bytes_, *table_, console_, diag_);
      section_ = after.bytes;
      section_line_ = after.first_line;
    } catch (const std::bad_alloc&) {
      // The table of a huge file outgrew the memory allowed: a failed read like any other.
      table_.reset();
      failed_ = true;
      diag_.error("cannot read " + std::string(kInputName) + ": " + std::strerror(ENOMEM));
      return nullptr;
    }
    // The report comes before the page when both go to the same place.
    console_.flush();
  }
  return table_ ? &*table_ : nullptr;
}

}  // namespace genlist
