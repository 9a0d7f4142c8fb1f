// The father, mother and spouse lines of a record, found without reading the record anew.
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

/// stored_links() read anew with stored_all(), for any record: the slow twin.
std::array<std::string_view, 3> stored_links_read_anew(const RecordTable& table, std::size_t n);

}  // namespace genlist

#endif  // GENLIST_LINK_LINES_H
