// The site: the linked page's entries spread over a directory of small pages, one a surname (in
// parts where it has many people), under an index of surnames, so that a large tree loads a page
// at a time.
#ifndef GENLIST_SITE_PAGE_H
#define GENLIST_SITE_PAGE_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/mapped_file.h"
#include "genlist/linked_entries.h"
#include "genlist/page_sink.h"
#include "genlist/page_writer.h"
#include "genlist/record_table.h"
#include "genlist/site_output.h"

namespace genlist {

/// How large a page of the site may grow.
struct SiteLimits {
  std::size_t people = 1000;                 ///< the most entries on one page
  std::size_t bytes = std::size_t{1} << 20;  ///< the most bytes of any page
  /// The most bytes of a page of the index (index.html, a letter's pages): a browser lays out
  /// its columns whole (docs/performance.md, "The site in a browser").
  std::size_t index_bytes = std::size_t{256} << 10;
};

/// The site's writer.
class SitePage : public PageWriter {
 public:
  /// The option that chooses it.
  static constexpr std::string_view kOption = "--site";
  /// How the usage line shows it.
  static constexpr std::string_view kSynopsis = "--site DIR";
  /// Its lines of the usage text.
  static constexpr std::string_view kHelp =
      "      --site DIR    write a site into the directory DIR instead: the linked page's\n"
      "                    entries on a page per surname under an index of surnames, for a\n"
      "                    tree too large for one page; DIR is replaced whole, and only when\n"
      "                    it is empty or a site genlist wrote\n";
  /// The usage error when the command line names no directory or several.
  static constexpr std::string_view kNameNeeded = "--site needs one directory to write the site in";
  /// The directory `dir`, replaced whole once the site is written.
  static std::unique_ptr<PageSink> make_sink(const std::string& dir);
  /// Writes the site with these options.
  explicit SitePage(PageOptions options) : options_(std::move(options)) {}
  /// To and fro: the entries are in name order, each with its relatives'.
  MappedFile::Access access() const override { return MappedFile::Access::kAll; }
  /// Reads the records into the table and writes the site into the output's files.
  bool write(RecordSource& records, PageOutput& page) override;

 private:
  PageOptions options_;
};

/// Writes the site of `table` to `site` as the linked page would show it (its collation, title
/// and section as write_linked_page() takes them), each page within `limits`, but for one entry
/// larger than a page alone; false, with the error on `diag`, when a file could not be written or
/// the run was interrupted.
bool write_site(const RecordTable& table, const PageOptions& options, SiteOutput& site,
                Diagnostics& diag, const LinkedSection& section = {}, const SiteLimits& limits = {},
                std::size_t entries_per_pass = 0);

}  // namespace genlist

#endif  // GENLIST_SITE_PAGE_H
