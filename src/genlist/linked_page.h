// The linked page: an HTML5 page of everyone, sorted and indexed by surname, where each person
// links to their father, mother, spouse and children.
#ifndef GENLIST_LINKED_PAGE_H
#define GENLIST_LINKED_PAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/mapped_file.h"
#include "common/writer.h"
#include "genlist/linked_entries.h"
#include "genlist/page_writer.h"
#include "genlist/record_table.h"

namespace genlist {

/// The linked page's writer.
class LinkedPage : public PageWriter {
 public:
  /// The option that chooses it.
  static constexpr std::string_view kOption = "--linked";
  /// Its lines of the usage text.
  static constexpr std::string_view kHelp =
      "      --linked      write the linked page instead: sorted by surname under an index,\n"
      "                    with places, and links to father, mother, spouse and children\n"
      "                    (sorted by the collation of LC_ALL, LC_COLLATE or LANG)\n";
  /// Writes the page with these options.
  explicit LinkedPage(PageOptions options) : options_(std::move(options)) {}
  /// To and fro: the entries are in name order, each with its relatives'.
  MappedFile::Access access() const override { return MappedFile::Access::kAll; }
  /// Reads the records into the table and writes the page.
  bool write(RecordSource& records, PageOutput& page) override;

 private:
  PageOptions options_;
};

/// Writes the linked page of `table` to `page`, sorted by the collation of `options`' locale or
/// the environment's, with the families and person blocks of `section`. The page is the same for
/// any `entries_per_pass`, which bounds the memory it takes; 0 for kEntriesPerPass or a
/// thirty-second of the people, whichever is more.
void write_linked_page(const RecordTable& table, const PageOptions& options, Writer& page,
                       std::size_t entries_per_pass = 0, const LinkedSection& section = {});

}  // namespace genlist

#endif  // GENLIST_LINKED_PAGE_H
