// The first pass over a GEDCOM file: where each record is, which identifier names which
// record, every individual's facts and every family's partners.
#ifndef GENLIST_IMPORT_GEDCOM_INDEX_H
#define GENLIST_IMPORT_GEDCOM_INDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "common/xref_table.h"
#include "import/numbered_xrefs.h"
#include "import/parted_list.h"
#include "import/person_facts.h"
#include "import/record_xref.h"
#include "import/text_span.h"

namespace genlist::import {

/// Where one level-0 record's lines are in the text.
struct RecordSpan {
  /// Offset of the level-0 line and of the first byte after the record's last line.
  std::uint64_t begin = 0, end = 0;
  /// Number of the level-0 line.
  std::uint64_t line = 0;
  /// The record's identifier without @s (empty when it has none).
  RecordXref xref;
};

/// The kinds of record the importer looks up.
enum class RecordKind : std::uint8_t { kIndividual, kFamily, kNote };

/// Everything the first pass learnt; refers to the text it was built from.
struct GedcomIndex {
  /// The decoded text.
  std::string_view text;
  /// The header names GEDCOM 7, where only a leading "@@" is an escape.
  bool gedcom7 = false;
  /// INDI, FAM and NOTE (or SNOTE) records, each in file order.
  PartedList<RecordSpan> individuals, families, notes;
  /// Facts of each individual, parallel to `individuals`.
  PartedList<PersonFacts> people;
  /// The events of every individual, in file order (when they are gathered).
  PartedList<EventDate> events;
  /// Where each individual's events are, parallel to `people` (when the events are gathered).
  PartedList<EventSpan> event_spans;
  /// Partners of each family, parallel to `families`.
  std::vector<FamilyLinks> family_links;
  /// The text ends with its trailer (0 TRLR), so it was not cut short.
  bool has_trailer = false;
  /// The text has no CR, so no scan of its lines needs to look for one.
  bool no_cr = false;
  /// Every scan of its lines takes the scanners' vector twins (see vector_scans()), chosen
  /// once a file.
  bool vector_scans = false;
  /// All but a sixteenth at most of the individuals' identifiers are held in their RecordSpans
  /// (or they have none), not in the text.
  bool individual_xrefs_held = false;
  /// Links dropped because they point at no record of the right kind.
  std::size_t broken_links = 0;

  /// Index of the record of this kind with identifier `xref` (without @s), or kNone.
  std::uint32_t find(std::string_view xref, RecordKind kind) const;
  /// A record's identifier.
  std::string_view xref_of(const RecordSpan& record) const { return record.xref.in(text); }

  /// Kind and index (as `by_xref` packs them) of the record with identifier `xref`, of any
  /// kind, or kNone.
  std::uint32_t find_packed(std::string_view xref) const;

  /// Identifier to kind (top two bits) and index of every INDI, FAM and NOTE record whose
  /// identifier `numbered` does not keep.
  XrefTable by_xref;
  /// The same for identifiers of the usual numbered form.
  NumberedXrefs numbered;
  /// The identifier of a by_xref value.
  std::string_view key_of(std::uint32_t packed) const;
};

/// True unless an event's value says it did not happen ("1 DEAT N", "1 DIV N").
bool says_it_happened(std::string_view value);

/// The value of a dated event's DATE line as the output writes it: joined with its CONC and
/// CONT lines, at signs unescaped, control characters as blanks (empty for a date too long to
/// read). `storage` holds it when it is not the line's own value.
std::string_view date_value(const GedcomIndex& index, const EventDate& event, std::string& storage);

/// Reads `text` (a whole decoded file named `file_name` in messages) into `index`; warns about
/// every line it cannot read, level jumps, repeated identifiers and links to nothing. False,
/// with one error, when the text does not begin with "0 HEAD", which is not a GEDCOM file.
/// Up to `threads` threads share the work, in parts of at least `min_part` bytes; the index
/// and the warnings are the same whatever the number. Under PathCap(VectorLevel::kPortable)
/// every identifier is kept in the hash table, as the tests compare. Without `events` the events
/// are not gathered (only the privacy rule reads them). `no_cr`: the caller knows that the text has
/// no CR, which is then not searched for.
bool build_index(std::string_view text, std::string_view file_name, Diagnostics& diag,
                 GedcomIndex& index, unsigned threads = 1,
                 std::size_t min_part = std::size_t{1} << 22, bool events = true,
                 bool no_cr = false);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_INDEX_H
