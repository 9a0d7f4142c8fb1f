// Where a run's page goes: the named file, replaced safely once the page is whole, or memory for
// the tests and the fuzz target. Run control is given one and asks it the same questions.
#ifndef GENLIST_PAGE_SINK_H
#define GENLIST_PAGE_SINK_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/replace_file.h"
#include "genlist/data_source.h"
#include "genlist/page_writer.h"
#include "genlist/site_output.h"

namespace genlist {

/// Writes a page through `page`; false gives it up (the reason said).
using WritePage = std::function<bool(PageOutput& page)>;

/// The page of a run.
class PageSink {
 public:
  PageSink() = default;
  PageSink(const PageSink&) = delete;
  PageSink& operator=(const PageSink&) = delete;
  virtual ~PageSink() = default;
  /// Whether the page may be written, asked before the data file `data` is read: false with
  /// the error said.
  virtual bool begin(const DataSource& data, Diagnostics& diag) = 0;
  /// Writes the page with `write`, then puts it in place; false on any failure (said).
  virtual bool finish(const WritePage& write, Diagnostics& diag) = 0;
};

/// The page file `name`, written as replace_file() writes a file; a page it would replace must
/// be empty or look like a page already, and is never the data file.
class PageFile : public PageSink {
 public:
  /// The page named `name`.
  explicit PageFile(std::string name) : name_(std::move(name)) {}
  /// The checks replace_file() makes, and the temporary file.
  bool begin(const DataSource& data, Diagnostics& diag) override;
  /// The page, mendable in its temporary file, then renamed over the old one.
  bool finish(const WritePage& write, Diagnostics& diag) override;

 private:
  std::string name_;
  ReplaceOptions options_;
  FileReplacement replacement_;
};

/// The page in memory, or the files of a site.
class PageInMemory : public PageSink {
 public:
  /// Nothing to check.
  bool begin(const DataSource&, Diagnostics&) override { return true; }
  /// Collects the page, or the site's files.
  bool finish(const WritePage& write, Diagnostics& diag) override;
  /// The page, once written.
  const std::string& page() const { return page_; }
  /// The site's files, once written.
  const SiteInMemory& site() const { return site_; }

 private:
  std::string page_;
  SiteInMemory site_;
};

/// Replaces the `size` bytes at `at` of the file open for reading and writing as `fd` by
/// `bytes`, moving the rest (a megabyte at a time); 0 or the errno.
int splice_file(int fd, std::size_t at, std::size_t size, std::string_view bytes);

}  // namespace genlist

#endif  // GENLIST_PAGE_SINK_H
