// The linked page: an HTML5 page of everyone, sorted and indexed by surname, where each person
// links to their father, mother, spouse and children.
#ifndef GENLIST_LINKED_PAGE_H
#define GENLIST_LINKED_PAGE_H

#include <cstddef>
#include <string_view>

#include "common/writer.h"
#include "genlist/collation.h"
#include "genlist/record_table.h"

namespace genlist {

/// The page's title when the command line gives none.
inline constexpr std::string_view kDefaultTitle = "Genealogy Listing";

/// The fewest entries the linked page writer gathers in file order at a time, about 25 MB of
/// page text.
inline constexpr std::size_t kEntriesPerPass = std::size_t{1} << 16;

/// Writes the linked page of `table` to `page`, sorted by `collation`; `title` is plain text.
/// The page is the same for any `entries_per_pass`, which bounds the memory it takes; 0 for
/// kEntriesPerPass or a sixteenth of the people, whichever is more.
void write_linked_page(const RecordTable& table, const Collation& collation, std::string_view title,
                       Writer& page, std::size_t entries_per_pass = 0);

}  // namespace genlist

#endif  // GENLIST_LINKED_PAGE_H
