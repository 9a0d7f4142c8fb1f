// The section after the data file's end-of-data line: its family and person blocks read into
// plain entries that refer to the file's bytes, then their identifiers resolved to records.
#ifndef GENLIST_KVR_SECTION_H
#define GENLIST_KVR_SECTION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"

namespace genlist {

/// An identifier a line of the section names, as a record's identifier line shows it: the
/// value up to its first blank or zero byte.
struct SectionId {
  std::string_view text;   ///< empty when there is no such line or it was left out
  std::uint64_t line = 0;  ///< the line's number in the file; 0 when there is none
};

/// A family block as it was read; its texts are HTML, as every field of the file.
struct SectionFamily {
  std::uint64_t line = 0;           ///< the number of its start line in the file
  SectionId husband;                ///< from its HU line
  SectionId wife;                   ///< from its WI line
  std::string_view marriage_date;   ///< MD
  std::string_view marriage_place;  ///< MP
  std::string_view divorce_date;    ///< DV, possibly empty when `divorced`
  bool divorced = false;            ///< the block has a DV line
  std::size_t first_child = 0;      ///< where its children begin in KvrSection::children
  std::size_t child_count = 0;      ///< how many CH lines it has that name someone
};

/// A person block as it was read: the few fields a record's 22 lines have no room for.
struct SectionPerson {
  std::uint64_t line = 0;        ///< the number of its start line in the file
  SectionId id;                  ///< from its ID line; never empty
  std::string_view name_suffix;  ///< NS
  std::string_view nickname;     ///< NI
  std::string_view burial_date;  ///< BU
};

/// Everything the section holds, in file order, as views into the bytes it was read from.
struct KvrSection {
  std::vector<SectionFamily> families;  ///< every family block
  std::vector<SectionId> children;      ///< every family's children, family after family
  std::vector<SectionPerson> people;    ///< every person block that has an identifier

  /// A family's children, in its order.
  std::span<const SectionId> children_of(const SectionFamily& f) const {
    return {children.data() + f.first_child, f.child_count};
  }
};

/// Reads the section from `bytes`, what follows the end-of-data line, whose first line is line
/// `first_line` (from 1) of the file `file`. Every malformed line gets one warning on `diag`,
/// naming the file and the line, and the rest is read; the caller says how many warnings were held
/// back. The entries refer to `bytes`, which must outlive them.
KvrSection read_kvr_section(std::string_view bytes, std::uint64_t first_line, std::string_view file,
                            Diagnostics& diag);

/// Takes the section's blocks in file order, each once it is whole.
class SectionBlocks {
 public:
  virtual ~SectionBlocks() = default;
  /// A family block (its `first_child` and `child_count` not set) with its children's lines.
  virtual void family(const SectionFamily& f, std::span<const SectionId> children) = 0;
  /// A person block that has an identifier.
  virtual void person(const SectionPerson& p) = 0;
};

/// Reads the section as read_kvr_section() does, with the same warnings, handing each block to
/// `out` instead of keeping them all.
void read_kvr_section(std::string_view bytes, std::uint64_t first_line, std::string_view file,
                      Diagnostics& diag, SectionBlocks& out);

/// The record an identifier names, numbered from 1, or 0 when none does (as FamilyLinks::find()).
using SectionLookup = std::function<std::uint32_t(std::string_view)>;

/// A family's people as records: 0 where there is none, or the identifier names no record or
/// someone already in the family.
struct ResolvedFamily {
  std::uint32_t husband = 0;    ///< the husband's record, or 0
  std::uint32_t wife = 0;       ///< the wife's record, or 0
  std::size_t first_child = 0;  ///< where its children begin in ResolvedSection::children
  std::size_t child_count = 0;  ///< how many of its children are records
};

/// The section's people as records; families[i] and people[i] are those of the KvrSection's.
struct ResolvedSection {
  std::vector<ResolvedFamily> families;  ///< each family's members
  std::vector<std::uint32_t> children;   ///< every family's child records, family after family
  /// Each person block's record, or 0 when its identifier names none or an earlier block's.
  std::vector<std::uint32_t> people;

  /// A family's child records, in its order.
  std::span<const std::uint32_t> children_of(const ResolvedFamily& f) const {
    return {children.data() + f.first_child, f.child_count};
  }
};

/// Resolves the section's identifiers through `lookup`, once each line. An identifier that
/// names no record gets one warning, at its first line; a person named a second time in one
/// family, or by a second person block, gets one each time, the first kept. Links are never
/// followed, so no shape of family (cycles included) costs more than its lines.
ResolvedSection resolve_kvr_section(const KvrSection& section, const SectionLookup& lookup,
                                    std::string_view file, Diagnostics& diag);

/// Resolves blocks one at a time, in file order, as resolve_kvr_section() does a whole section:
/// its warnings are held until finish(), so that they follow the reading's as they would.
class SectionResolver {
 public:
  /// Looks identifiers up through `lookup`; warnings name `file` and go to `diag`.
  SectionResolver(const SectionLookup& lookup, std::string_view file, Diagnostics& diag);
  SectionResolver(const SectionResolver&) = delete;
  SectionResolver& operator=(const SectionResolver&) = delete;
  ~SectionResolver();
  /// Family block `f` with `kids`; its child records go on the end of `children`.
  ResolvedFamily family(const SectionFamily& f, std::span<const SectionId> kids,
                        std::vector<std::uint32_t>& children);
  /// Person block `p`: its record, or 0.
  std::uint32_t person(const SectionPerson& p);
  /// Reports the warnings held.
  void finish();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace genlist

#endif  // GENLIST_KVR_SECTION_H
