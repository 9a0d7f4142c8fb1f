// Whether an existing file may be replaced by a page: only an empty file or one that already
// looks like a page, so that a data file or a GEDCOM file named by mistake is never lost.
#ifndef GENLIST_PAGE_LEAD_H
#define GENLIST_PAGE_LEAD_H

#include <string_view>

namespace genlist {

/// Whether a file whose first bytes are `lead` is empty or begins, after an optional byte-order
/// mark and blanks (space, tab, CR, LF), with "<html" or "<!doctype html" in any case.
bool looks_like_page(std::string_view lead);

}  // namespace genlist

#endif  // GENLIST_PAGE_LEAD_H
