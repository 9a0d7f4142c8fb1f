// Listing output: the text each record shows and the HTML page.
#ifndef GENLIST_LISTING_H
#define GENLIST_LISTING_H

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/writer.h"
#include "genlist/record_table.h"

namespace genlist {

/// The text the page shows for one stored shown slot: a view into the stored bytes. With
/// `may_hold_zero` false the caller knows the slot holds no zero byte.
std::string_view clean_field(KvrLine f, std::string_view stored, bool may_hold_zero = true);

/// The text the page shows for record n's seven shown fields, in the order of kShown.
struct CleanRecord {
  std::array<std::string_view, kShownCount> text;
  /// The shown text of one shown field.
  std::string_view operator[](KvrLine f) const { return text[shown_place(f)]; }
};

/// Record n's shown fields as the page shows them; the table is not changed.
CleanRecord clean_i_fields(const RecordTable& table, std::size_t n);

/// A record's shown fields as the page shows them, from the stored bytes of its shown slots.
CleanRecord clean_shown(const StoredShown& stored);

/// Which page a run writes, as the command line chose it.
struct PageStyle {
  bool linked = false;                ///< the linked page instead of the listing
  std::optional<std::string> title;   ///< the title as plain text, for "Genealogy Listing"
  std::optional<std::string> locale;  ///< the linked page's collation; else the environment's
};

/// The listing's header: "<html>", the character set line when `utf8`, the body and the title.
void put_listing_head(Writer& page, const PageStyle& style, bool utf8);
/// One record's entry in the listing: its three lines.
void put_listing_entry(Writer& page, const CleanRecord& r);
/// The listing's footer.
void put_listing_foot(Writer& page);

/// Writes the whole page to `page`.
void write_page(const RecordTable& table, Writer& page, const PageStyle& style = {});

}  // namespace genlist

#endif  // GENLIST_LISTING_H
