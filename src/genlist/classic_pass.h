// The classic page in one pass over the data file: each record is read, echoed and written to
// the page while its bytes are in the cache, with no record table in between.
#ifndef GENLIST_CLASSIC_PASS_H
#define GENLIST_CLASSIC_PASS_H

#include <cstddef>
#include <string_view>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/page_writer.h"

namespace genlist {

/// What a pass found that its caller must act on.
struct ClassicPass {
  std::size_t records = 0;  ///< records read
  std::size_t quick = 0;    ///< of them, those the quick test took
  bool declared = false;    ///< the page's header, written before the end, declares UTF-8
  bool utf8 = false;        ///< the page must declare UTF-8; mend the header when not as declared
};

/// Reads the data file's `bytes`, with the echoes, the warnings and the count on `console` and
/// `diag` as the reader gives them, and writes the classic page to `page` as the writer's other
/// way does from the record table, except that the header's character set line follows the
/// first record's texts. Records like the first are taken by a quick test where fast_paths()
/// and the processor's 32-byte compares allow, the others by the bounded reads.
ClassicPass write_classic_in_one_pass(std::string_view bytes, Writer& console, Writer& page,
                                      Diagnostics& diag, const PageOptions& options);

}  // namespace genlist

#endif  // GENLIST_CLASSIC_PASS_H
