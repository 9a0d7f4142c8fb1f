// Arbitrary bytes as the data file, through the linked page's quick paths and their slow twins,
// which must agree: the link lines found from the death place on and read anew, the places
// found behind their dates and by stored_after(), the order by packed keys and by tuples, the
// family links through the arrays of numbered identifiers and through the hash table alone, and
// the page gathered a pass at a time and one entry at a time.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/collation.h"
#include "genlist/family_links.h"
#include "genlist/link_lines.h"
#include "genlist/linked_page.h"
#include "genlist/page_charset.h"
#include "genlist/person_order.h"
#include "genlist/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  genlist::RecordTable table;
  genlist::Writer console;
  std::string messages;
  genlist::Diagnostics diag("genlist", &messages);
  genlist::read_data(input, table, console, diag);

  for (std::size_t n = 0; n <= table.num_of_entries() + 1; ++n) {
    check(genlist::stored_links(table, n) == genlist::stored_links_read_anew(table, n),
          "link lines found from the death place on are the lines read anew");
    const genlist::EntryLines entry = genlist::entry_lines(table, n);
    check(entry.shown.slot == table.shown(n).slot &&
              entry.birth_place == table.stored_after(n, genlist::KvrLine::kBirthDate) &&
              entry.death_place == table.stored_after(n, genlist::KvrLine::kDeathDate),
          "places found behind their dates are the places stored_after() gives");
  }

  static const genlist::Collation root("");
  const bool utf8 = genlist::page_text_is_utf8(table);
  const genlist::PersonOrder packed = genlist::person_order(table, root, utf8);
  const genlist::PersonOrder tuples =
      genlist::person_order(table, root, utf8, genlist::SortKeys::kTuples);
  check(packed.records == tuples.records && packed.named == tuples.named &&
            packed.surnames.size() == tuples.surnames.size(),
        "the order by packed keys is the order by tuples");
  for (std::size_t g = 0; g < packed.surnames.size(); ++g) {
    check(packed.surnames[g].first == tuples.surnames[g].first &&
              packed.surnames[g].count == tuples.surnames[g].count &&
              packed.surnames[g].bucket == tuples.surnames[g].bucket,
          "the surname groups by packed keys are the groups by tuples");
  }

  const genlist::FamilyLinks numbered(table, packed.records);
  const genlist::FamilyLinks hashed(table, packed.records, genlist::IdLookup::kHashTableOnly);
  for (std::size_t n = 1; n <= table.num_of_entries(); ++n) {
    const genlist::FamilyLinks::Family& a = numbered.family(n);
    const genlist::FamilyLinks::Family& b = hashed.family(n);
    const auto ca = numbered.children(n);
    const auto cb = hashed.children(n);
    check(a.father == b.father && a.mother == b.mother && a.spouse == b.spouse &&
              std::equal(ca.begin(), ca.end(), cb.begin(), cb.end()) &&
              numbered.anchor(n) == hashed.anchor(n) && numbered.name(n) == hashed.name(n),
          "the links found through numbered identifiers are the hash table's");
  }

  genlist::Writer whole;
  genlist::write_linked_page(table, root, genlist::kDefaultTitle, whole);
  genlist::Writer one_by_one;
  genlist::write_linked_page(table, root, genlist::kDefaultTitle, one_by_one, 1);
  check(whole.str() == one_by_one.str(), "the linked page is the same for any size of pass");
  return 0;
}
