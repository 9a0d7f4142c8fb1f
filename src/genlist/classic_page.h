// The classic page, "Genealogy Listing": every record in file order, three lines each, as the
// first program wrote it, byte for byte.
#ifndef GENLIST_CLASSIC_PAGE_H
#define GENLIST_CLASSIC_PAGE_H

#include <string_view>

#include "common/mapped_file.h"
#include "common/writer.h"
#include "genlist/page_writer.h"
#include "genlist/record_table.h"

namespace genlist {

/// The classic page's writer: in one pass over the data file where the page can be mended once
/// it is whole, else from the record table with the header right from the start.
class ClassicPage : public PageWriter {
 public:
  /// The default style: no option chooses it.
  static constexpr std::string_view kOption = "";
  /// Nothing to say of it in the usage text beyond the rest.
  static constexpr std::string_view kHelp = "";
  /// Writes the page with these options.
  explicit ClassicPage(PageOptions options) : options_(std::move(options)) {}
  /// Once, front to back.
  MappedFile::Access access() const override { return MappedFile::Access::kOnce; }
  /// Reads the records and writes the page.
  bool write(RecordSource& records, PageOutput& page) override;

 private:
  PageOptions options_;
};

/// Writes the classic page of `table` to `page`, its character set judged from every record's
/// texts before the header.
void write_classic_page(const RecordTable& table, Writer& page, const PageOptions& options = {});

}  // namespace genlist

#endif  // GENLIST_CLASSIC_PAGE_H
