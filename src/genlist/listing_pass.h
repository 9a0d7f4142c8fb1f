// The listing in one pass over the data file: each record is read, echoed and written to the
// page while its bytes are in the cache, with no record table in between.
#ifndef GENLIST_LISTING_PASS_H
#define GENLIST_LISTING_PASS_H

#include <cstddef>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/listing.h"

namespace genlist {

/// Which way the records are taken: the quick test and its block scan for every record that
/// passes it (where the processor has 32-byte compares), or the bounded reads for all of them.
enum class RecordPath { kFastest, kBoundedReads };

/// What a pass found that its caller must act on.
struct ListingPass {
  std::size_t records = 0;  ///< records read
  std::size_t quick = 0;    ///< of them, those the quick test took
  bool declared = false;    ///< the page's header, written before the end, declares UTF-8
  bool utf8 = false;  ///< the page must declare UTF-8; fix_charset_line() when not as declared
};

/// Reads the data file's `bytes`, with the opening message, the echoes, the warnings and the
/// count on `console` and `diag` as the reader gives them, and writes the listing to `page` as
/// write_page() does, except that the character set line follows a guess from the first record.
ListingPass write_listing_in_one_pass(std::string_view bytes, Writer& console, Writer& page,
                                      Diagnostics& diag, const PageStyle& style,
                                      RecordPath path = RecordPath::kFastest);

/// Adds the character set line to a page that lacks it (`declare`) or takes it out, in the page
/// file open for reading and writing as `fd`, with all its bytes written; 0 or the errno.
int fix_charset_line(int fd, bool declare);
/// The same for a page in memory.
void fix_charset_line(std::string& page, bool declare);

}  // namespace genlist

#endif  // GENLIST_LISTING_PASS_H
