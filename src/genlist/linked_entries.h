// The linked entries: what the pages of the linked styles are made of (the family links, the name
// order and the verdict on the character set), and each person's entry with the family linked,
// written in page order for a writer to lay out in one page or in many.
#ifndef GENLIST_LINKED_ENTRIES_H
#define GENLIST_LINKED_ENTRIES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/diagnostics.h"
#include "genlist/collation.h"
#include "genlist/family_links.h"
#include "genlist/page_charset.h"
#include "genlist/person_order.h"
#include "genlist/record_table.h"
#include "genlist/section_links.h"

namespace genlist {

/// The fewest entries gathered in file order at a time, some tens of MB of page text.
inline constexpr std::size_t kEntriesPerPass = std::size_t{1} << 15;

/// The data file's section after its end-of-data line, as the linked styles read it.
struct LinkedSection {
  std::string_view bytes;        ///< the bytes after the end-of-data line; empty for none
  std::uint64_t first_line = 0;  ///< the number of their first line in the file
  Diagnostics* diag = nullptr;   ///< where its warnings go; null reads no section
};

/// What the pages are made of besides their entries, read once from every record.
struct LinkedLayout {
  FamilyLinks links;     ///< each record's father, mother, spouse and children
  PersonOrder order;     ///< the records in page order, grouped by surname
  SectionLinks section;  ///< the families and person blocks after the end-of-data line
  bool utf8 = false;     ///< whether every text shown (the title's too) declares UTF-8
};

/// Reads every record of `table` once in file order, with the section's families and person
/// blocks, into the links, the order by `collation` and the verdict on the texts shown with
/// `title`.
LinkedLayout lay_out_linked(const RecordTable& table, const Collation& collation,
                            std::string_view title, const LinkedSection& section);

/// Where each entry is when the entries are spread over several files: links then name the
/// file of their target's page before its anchor.
struct EntryFiles {
  std::span<const std::uint32_t> file_of;  ///< each record's file, by record number
  std::span<const std::string> names;      ///< each file's name, as a link gives it
  std::size_t longest = 0;                 ///< the most bytes of any name
};

/// Takes the entries in page order.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  /// Entry `position` of the page order, whole HTML from `<p id=...>` to its line feed.
  virtual void entry(std::size_t position, std::string_view bytes) = 0;
};

/// A record's father and mother as its entry links to them.
struct Parents {
  std::uint32_t father;  ///< a record, or FamilyLinks::kNone or kUnknown
  std::uint32_t mother;  ///< a record, or FamilyLinks::kNone or kUnknown
};

/// Record n's father and mother: its lines', and where those reach no record, the first family
/// of the section that names it as a child.
Parents parents_of(const FamilyLinks& links, const SectionLinks& section, std::size_t n);

/// Writes every entry of `layout` to `sink` in page order, gathering `entries_per_pass` at a
/// time in file order (0 for kEntriesPerPass or a thirty-second of everyone, whichever is more);
/// links name `files` where given, else anchors on the same page.
void write_entries(const RecordTable& table, const LinkedLayout& layout,
                   std::size_t entries_per_pass, const EntryFiles* files, EntrySink& sink);

/// Puts the start of a page of the linked styles on `page` (a Writer or anything with put()), up
/// to where its title's text goes: the doctype, `html` with the language where there is one, the
/// character set line where `utf8`, the viewport line and `<title>`.
template <class Page>
void put_head_to_title(Page& page, std::string_view language, bool utf8) {
  page.put("<!DOCTYPE html>\n<html");
  if (!language.empty()) {
    page.put(" lang=\"");
    page.put(language);
    page.put("\"");
  }
  page.put(">\n<head>\n");
  if (utf8) page.put(kUtf8Declaration);
  page.put("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
}

/// The text of a link in the letter bar, which says where it goes: the letter, or for the
/// surnames no letter of the locale's takes, where they sort.
std::string letter_text(const Collation& collation, std::size_t bucket);

/// The language a page in the collation of `locale` declares: the locale's language in lower
/// case ("nb" for "nb_NO"), or "" for the root collation or a name that is no language.
std::string page_language(std::string_view locale);

/// The most siblings an entry links to; more are left to the parents' entries, which it links.
inline constexpr std::size_t kMostSiblingLinks = 12;

}  // namespace genlist

#endif  // GENLIST_LINKED_ENTRIES_H
