// Arbitrary bytes as the data file, through the linked page's quick paths and their portable
// twins, which must agree: the lines the record table finds from where a record lies and the
// lines read anew, the order by packed keys and by tuples, the family links through the arrays
// of numbered identifiers and through the hash table alone, the page gathered a pass at a time
// and one entry at a time, and the whole page through the portable twins (its character set
// judged text by text rather than by each record's bytes as a whole), with the section the input
// may carry after its end-of-data line.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "common/cpu_features.h"
#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/collation.h"
#include "genlist/family_links.h"
#include "genlist/linked_page.h"
#include "genlist/person_order.h"
#include "genlist/reader.h"
#include "genlist/record_lines.h"

// The input is read once into a single record table, and each later block derives a result from
// that table by two routes and hands the comparison to `check`. Some second routes are chosen by a
// `PathCap` held in an inner block, others by the pass size given to `write_linked_page`. Reading
// must come first, since the table feeds each comparison and `after` supplies the section for the
// last ones. The blocks then run from small results (lines, order, links) to whole pages, so a
// fault low down is reported before the pages built later.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  genlist::RecordTable table;
  genlist::Writer console;
  std::string messages;
  genlist::Diagnostics diag("genlist", &messages);
  genlist::report_opened(console);
  table.set_source(input);
  const genlist::AfterRecords after = genlist::read_records(input, table, console, diag);

  // The sets of lines the pages ask for.
  const genlist::LineSet kLinks = {genlist::KvrLine::kFather, genlist::KvrLine::kMother,
                                   genlist::KvrLine::kSpouse};
  const genlist::LineSet kEntry = {genlist::KvrLine::kFirstName, genlist::KvrLine::kSex,
                                   genlist::KvrLine::kBirthDate, genlist::KvrLine::kBirthPlace,
                                   genlist::KvrLine::kDeathDate, genlist::KvrLine::kDeathPlace};
  // Adds eight kinds to the six of `kEntry`, so the wider request contains the narrower one and
  // both are tried on the same record.
  const genlist::LineSet kEntryNow =
      kEntry | genlist::LineSet{genlist::KvrLine::kBirthNote,   genlist::KvrLine::kDeathNote,
                                genlist::KvrLine::kBurialPlace, genlist::KvrLine::kBurialNote,
                                genlist::KvrLine::kEducation,   genlist::KvrLine::kOccupation,
                                genlist::KvrLine::kReligion,    genlist::KvrLine::kNote};
  // The bound is inclusive: a table of 3 records is asked for n = 0 to 3, and an empty table still
  // for n = 0, so both routes must also agree one past the last record.
  for (std::size_t n = 0; n <= table.size(); ++n) {
    for (const genlist::LineSet wanted :
         {genlist::kShownLines, kLinks, kEntry, kEntryNow,
          genlist::LineSet{genlist::KvrLine::kBirthNote}, genlist::kShownLines | kLinks}) {
      const genlist::RecordLines fast = table.lines(n, wanted);
      genlist::RecordLines anew;
      {
        // The cap lasts until the closing brace. It must end there, or the next turn's `fast`
        // would be found under it too and the comparison would prove nothing.
        const genlist::PathCap portable(genlist::VectorLevel::kPortable);
        anew = table.lines(n, wanted);
      }
      for (std::size_t f = 0; f < genlist::kKvrLineCount; ++f) {
        // Kinds outside the request pass without being compared, so the two routes may differ
        // there: for `kLinks`, three slots count.
        check(!wanted.has(static_cast<genlist::KvrLine>(f)) || fast.line[f] == anew.line[f],
              "lines found from where the record lies are the lines read anew");
      }
    }
  }

  // Static, so the collation is built on the first input and reused for later ones.
  static const genlist::Collation root("");
  for (const bool utf8 : {false, true}) {
    const genlist::PersonOrder packed = genlist::person_order(table, root, utf8);
    genlist::PersonOrder tuples;
    {
      const genlist::PathCap portable(genlist::VectorLevel::kPortable);
      tuples = genlist::person_order(table, root, utf8);
    }
    // The group counts must match before the loop below, which runs to the size of
    // `packed.surnames` and indexes `tuples.surnames` with the same g.
    check(packed.records == tuples.records && packed.named == tuples.named &&
              packed.surnames.size() == tuples.surnames.size(),
          "the order by packed keys is the order by tuples");
    for (std::size_t g = 0; g < packed.surnames.size(); ++g) {
      check(packed.surnames[g].first == tuples.surnames[g].first &&
                packed.surnames[g].count == tuples.surnames[g].count &&
                packed.surnames[g].bucket == tuples.surnames[g].bucket,
            "the surname groups by packed keys are the groups by tuples");
    }
  }

  // One order serves both sets of links, so a difference in children cannot come from the sorting.
  const genlist::PersonOrder order = genlist::person_order(table, root, true);
  genlist::FamilyLinks numbered(table);
  numbered.order_children(order.records);
  // Optional so that the links can be constructed inside the capped block and still be used after
  // it.
  std::optional<genlist::FamilyLinks> hashed;
  {
    const genlist::PathCap portable(genlist::VectorLevel::kPortable);
    hashed.emplace(table);
  }
  // Called after the cap has ended: for `hashed` the construction alone is capped, not the
  // ordering of children.
  hashed->order_children(order.records);
  for (std::size_t n = 0; n < table.size(); ++n) {
    const genlist::FamilyLinks::Family& a = numbered.family(n);
    const genlist::FamilyLinks::Family& b = hashed->family(n);
    const auto ca = numbered.children(n);
    const auto cb = hashed->children(n);
    // The four-iterator `std::equal` compares lengths as well, so children {2, 5} against {2, 5,
    // 7} fail rather than match on the shared prefix.
    check(a.father == b.father && a.mother == b.mother && a.spouse == b.spouse &&
              std::equal(ca.begin(), ca.end(), cb.begin(), cb.end()) &&
              numbered.anchor(n) == hashed->anchor(n) && numbered.name(n) == hashed->name(n),
          "the links found through numbered identifiers are the hash table's");
  }

  genlist::PageOptions options;
  options.locale = "";
  genlist::Writer whole;
  // This page is the reference for the comparisons that follow, including the last one, on inputs
  // without a section.
  genlist::write_linked_page(table, options, whole);
  genlist::Writer one_by_one;
  genlist::write_linked_page(table, options, one_by_one, 1);
  check(whole.str() == one_by_one.str(), "the linked page is the same for any size of pass");
  genlist::Writer portable_page;
  {
    const genlist::PathCap portable(genlist::VectorLevel::kPortable);
    genlist::write_linked_page(table, options, portable_page);
  }
  check(whole.str() == portable_page.str(),
        "the linked page is the same through the portable twins, its character set judged text "
        "by text");

  // Each rendering gets its own message string, declared before the `Diagnostics` that points to
  // it, so the messages of two runs can be compared.
  std::string section_messages;
  genlist::Diagnostics section_diag("genlist", &section_messages);
  genlist::Writer with_section;
  // The pass size is written out here because the section argument comes after it.
  genlist::write_linked_page(table, options, with_section, 0,
                             {after.bytes, after.first_line, &section_diag});
  std::string again_messages;
  genlist::Diagnostics again_diag("genlist", &again_messages);
  genlist::Writer with_section_one_by_one;
  genlist::write_linked_page(table, options, with_section_one_by_one, 1,
                             {after.bytes, after.first_line, &again_diag});
  check(with_section.str() == with_section_one_by_one.str() && section_messages == again_messages,
        "the linked page with its section is the same for any size of pass");
  genlist::Writer portable_with_section;
  {
    const genlist::PathCap portable(genlist::VectorLevel::kPortable);
    std::string portable_messages;
    genlist::Diagnostics portable_diag("genlist", &portable_messages);
    genlist::write_linked_page(table, options, portable_with_section, 0,
                               {after.bytes, after.first_line, &portable_diag});
  }
  check(with_section.str() == portable_with_section.str(),
        "the linked page with its section is the same through the portable twins");
  // An implication: when `after.bytes` is not empty it holds at once, otherwise passing an empty
  // section must give the same page as passing none.
  check(!after.bytes.empty() || with_section.str() == whole.str(),
        "a file without the section has the page it always had");
  // Zero tells libFuzzer that the input may be kept in the corpus.
  return 0;
}
