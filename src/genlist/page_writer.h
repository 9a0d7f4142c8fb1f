// A page style is a writer: run control reads the data file once and hands it to the writer the
// command line chose, with the page to write; the writer decides everything else about its page.
#ifndef GENLIST_PAGE_WRITER_H
#define GENLIST_PAGE_WRITER_H

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/mapped_file.h"
#include "common/writer.h"
#include "genlist/record_table.h"

namespace genlist {

class SiteOutput;

/// The page's title when the command line gives none.
inline constexpr std::string_view kDefaultTitle = "Genealogy Listing";

/// What the command line chose for the page beyond its style.
struct PageOptions {
  std::optional<std::string> title;   ///< the title as plain text, instead of kDefaultTitle
  std::optional<std::string> locale;  ///< the collation's locale; else the environment's
};

/// The page as it is written: the writer its bytes go through and, where they can be gone back
/// to (a file of its own, or memory), a way to change them once the page is whole.
class PageOutput {
 public:
  /// A page written through `out` that cannot be gone back to (a device, a pipe, standard
  /// output).
  explicit PageOutput(Writer& out) : out_(out) {}
  PageOutput(const PageOutput&) = delete;
  PageOutput& operator=(const PageOutput&) = delete;
  virtual ~PageOutput() = default;
  /// Where the page's bytes go.
  Writer& writer() { return out_; }
  /// Whether mend() can change what was written.
  virtual bool mendable() const { return false; }
  /// Replaces the `size` bytes at `at` by `bytes` and moves the rest, once the whole page is
  /// written; false with the error reported (never, where mendable() is false, called).
  virtual bool mend(std::size_t at, std::size_t size, std::string_view bytes);
  /// The files of a directory the output is, for a style that writes many; null for one page.
  virtual SiteOutput* files() { return nullptr; }

 private:
  Writer& out_;
};

/// The data file's records as run control read them: its bytes, and the reading into a table,
/// with the report of what was read.
class RecordSource {
 public:
  /// The bytes of a data file, kept by `owner` when given; the report goes to `console` and
  /// `diag`.
  RecordSource(std::string_view bytes, std::shared_ptr<const void> owner, Writer& console,
               Diagnostics& diag)
      : bytes_(bytes), owner_(std::move(owner)), console_(console), diag_(diag) {}
  /// The data file's bytes.
  std::string_view bytes() const { return bytes_; }
  /// Where the reading reports: the echo of each record and the count.
  Writer& console() { return console_; }
  /// Where the reading warns.
  Diagnostics& diag() { return diag_; }
  /// Every record read into a table, with the report, the first time it is asked for; the report
  /// is then on its way out, ahead of a page that goes to the same place. Null when memory ran
  /// out for the table (the error said, as a failed read of the data file).
  const RecordTable* table();
  /// The bytes after the end-of-data line, once table() read the records.
  std::string_view section() const { return section_; }
  /// The number of the section's first line in the file.
  std::uint64_t section_line() const { return section_line_; }

 private:
  std::string_view bytes_;
  std::shared_ptr<const void> owner_;
  Writer& console_;
  Diagnostics& diag_;
  std::optional<RecordTable> table_;
  std::string_view section_;
  std::uint64_t section_line_ = 0;
  bool failed_ = false;
};

/// A kind of page.
class PageWriter {
 public:
  PageWriter() = default;
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;
  virtual ~PageWriter() = default;
  /// How the writer goes through the data file: once, front to back, or to and fro.
  virtual MappedFile::Access access() const = 0;
  /// Reads the records of `records`, with their report, and writes the page to `page`; false
  /// when the page cannot be whole (the reason said).
  virtual bool write(RecordSource& records, PageOutput& page) = 0;
};

}  // namespace genlist

#endif  // GENLIST_PAGE_WRITER_H
