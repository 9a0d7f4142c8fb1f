// The lines of a record the linked page shows beyond what the record table places: the father,
// mother and spouse lines, and the birth and death places, found without reading the record
// anew.
#ifndef GENLIST_LINK_LINES_H
#define GENLIST_LINK_LINES_H

#include <array>
#include <cstddef>
#include <string_view>

#include "genlist/record_table.h"

namespace genlist {

/// The link fields, in the order of their lines.
inline constexpr std::array<KvrLine, 3> kLinkLines = {KvrLine::kFather, KvrLine::kMother,
                                                      KvrLine::kSpouse};

/// The stored bytes of record n's father, mother and spouse lines, as stored_all() gives them.
/// Found from the death place on when every line from there is whole and the next record
/// follows; otherwise read anew with stored_all().
std::array<std::string_view, 3> stored_links(const RecordTable& table, std::size_t n);

/// What an entry of the linked page shows of record n's own lines: its shown slots, and its
/// birth and death places as stored_after() gives them.
struct EntryLines {
  StoredShown shown;             ///< as RecordTable::shown() gives them
  std::string_view birth_place;  ///< the stored bytes of the birth place line
  std::string_view death_place;  ///< the stored bytes of the death place line
};

/// Record n's entry lines, the places found behind their dates when these were read whole and
/// the places end before the next record; otherwise by stored_after().
EntryLines entry_lines(const RecordTable& table, std::size_t n);

/// stored_links() read anew with stored_all(), for any record: the slow twin.
std::array<std::string_view, 3> stored_links_read_anew(const RecordTable& table, std::size_t n);

}  // namespace genlist

#endif  // GENLIST_LINK_LINES_H
