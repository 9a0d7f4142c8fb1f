// The second pass's reading of an individual: which of its GEDCOM lines fill which line of its
// block, as the tags' table says, with the joining of values and notes it needs.
#ifndef GENLIST_IMPORT_BLOCK_BUILDER_H
#define GENLIST_IMPORT_BLOCK_BUILDER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/cpu_features.h"
#include "import/gedcom_index.h"
#include "import/gedcom_tags.h"
#include "import/kvr_block.h"
#include "import/kvr_section_writer.h"
#include "import/written_ids.h"

namespace genlist::import {

/// One line of the record being written, at the level it is read at; or, for `run`, the CONC
/// and CONT lines that follow one another at one level, `value` then spanning them all in the
/// text, so that a value split over millions of CONC lines takes one entry.
struct RecordLine {
  int level = 0;
  bool run = false;
  /// A run lies directly below this line.
  bool has_run = false;
  std::string_view tag, value;
  std::uint64_t code = 0;
  std::uint64_t number = 0;
};

/// The text of each NOTE record, joined once however many link to it, as a note line needs it.
class NoteTexts {
 public:
  /// `whole_values`: every value is joined whole (see ImportOptions).
  NoteTexts(const GedcomIndex& index, bool whole_values)
      : index_(index),
        whole_values_(whole_values),
        texts_(index.notes.size()),
        done_(std::make_unique<std::once_flag[]>(index.notes.size())) {}

  /// The text of note record `n`; safe from several threads.
  std::string_view text(std::uint32_t n) {
    read(n);
    return texts_[n];
  }

  /// True when a RESN of note record `n` keeps it from the public; safe from several threads.
  bool restricted(std::uint32_t n) {
    read(n);
    return restricted_[n] != 0;
  }

  /// How far a value for a line of `line_limit` bytes is joined (0: whole).
  std::size_t join_limit(std::size_t line_limit) const { return whole_values_ ? 0 : line_limit; }

 private:
  // Reads note record `n` the first time it is asked for, once for all threads.
  void read(std::uint32_t n);

  const GedcomIndex& index_;
  bool whole_values_;
  std::vector<std::string> texts_;
  // Bytes rather than bits, since threads set neighbouring ones.
  std::vector<unsigned char> restricted_ = std::vector<unsigned char>(texts_.size());
  std::unique_ptr<std::once_flag[]> done_;
};

/// The values of each individual's block, from the first line at level 1 of each fact's tags
/// and the first of each part below it (see kTags and kFactLines), with the links the index
/// resolved; everything it reuses from one individual to the next.
class BlockBuilder {
 public:
  /// Warnings go to `messages`, for the caller to report in file order; with
  /// `leave_out_restricted`, events, attributes and notes that a RESN keeps from the public are
  /// left out. Under PathCap(VectorLevel::kPortable) every value is joined, even one that is
  /// whole as it stands; the blocks are the same.
  BlockBuilder(const GedcomIndex& index, const WrittenIds& ids, NoteTexts& notes,
               std::string_view file_name, std::vector<std::string>& messages,
               bool leave_out_restricted)
      : index_(index),
        ids_(ids),
        notes_(notes),
        file_name_(file_name),
        messages_(messages),
        leave_out_restricted_(leave_out_restricted),
        general_(!fast_paths()) {}

  /// The values of individual `i`, valid until the next call.
  const KvrValues& build(std::size_t i);

  /// The last block's name suffix, nickname and burial date for the section's person block
  /// into `person` (its identifier left as it is); false, and `person` untouched, when it has
  /// none of them. Valid until the next call of build().
  bool section_values(SectionPersonValues& person);

  /// Line number of the individual's level-0 line, for messages.
  std::uint64_t record_line() const { return lines_.empty() ? 0 : lines_[0].number; }

  /// The line that line `f`'s value of the last block came from, for messages; null for none
  /// (the identifier and the links, or a value no line gave).
  const RecordLine* source(KvrLine f) const {
    const std::size_t j = sources_[index_of(f)];
    return j < lines_.size() ? &lines_[j] : nullptr;
  }

 private:
  // Where the facts are among the lines: the first line of each fact's tags at level 1, and
  // the first of each part directly below it (a fact's whose kFactLines read them).
  struct FactsAt {
    std::array<std::uint32_t, kFactCount> line;
    std::array<std::array<std::uint32_t, kPartCount>, kFactCount> part;
  };

  static std::size_t index_of(KvrLine f) { return static_cast<std::size_t>(f); }
  void find_facts();
  template <std::size_t F>
  void fill_fact();
  void leave_out_restricted();
  void text(KvrLine f, std::size_t line);
  void note(KvrLine f, std::size_t line);
  void name(std::size_t line, std::size_t given, std::size_t surname);
  void link(KvrLine f, std::uint32_t person);

  const GedcomIndex& index_;
  const WrittenIds& ids_;
  NoteTexts& notes_;
  std::string_view file_name_;
  std::vector<std::string>& messages_;
  bool leave_out_restricted_;
  bool general_;
  std::vector<RecordLine> lines_;
  FactsAt facts_;
  std::array<std::string, kKvrLineCount> values_;
  KvrValues views_;
  // For each line of the block, the line of lines_ its value came from (or more than all).
  std::array<std::size_t, kKvrLineCount> sources_ = [] {
    std::array<std::size_t, kKvrLineCount> none;
    none.fill(static_cast<std::size_t>(-1));
    return none;
  }();
  std::string name_, given_;
  std::array<std::string, 3> section_;
};

/// One family's block of the section as the file has it: partners and children as indices of
/// individuals, each named once, with the marriage and the divorce.
struct FamilyFacts {
  /// The first HUSB and WIFE that name an individual, or kNone.
  std::uint32_t husband = kNone, wife = kNone;
  /// Each CHIL that names an individual, in the family's order, none twice nor a partner.
  std::vector<std::uint32_t> children;
  /// The DATE and PLAC of the first MARR.
  std::string_view marriage_date, marriage_place;
  /// The family has a DIV; its first has the DATE `divorce_date`.
  bool divorced = false;
  std::string_view divorce_date;
  /// A RESN of the family says privacy or confidential.
  bool restricted = false;
};

/// The writing pass's reading of a FAM record for its block of the section; everything it
/// reuses from one family to the next.
class FamilyBuilder {
 public:
  /// With `leave_out_restricted`, a MARR or DIV that a RESN directly below keeps from the
  /// public is left out. The general path is taken under PathCap(VectorLevel::kPortable).
  FamilyBuilder(const GedcomIndex& index, bool leave_out_restricted)
      : index_(index), leave_out_restricted_(leave_out_restricted), general_(!fast_paths()) {}

  /// The facts of family `f`, valid until the next call.
  const FamilyFacts& build(std::size_t f);

 private:
  std::string_view value(std::size_t line, std::size_t limit, std::string& storage);

  const GedcomIndex& index_;
  bool leave_out_restricted_;
  bool general_;
  std::vector<RecordLine> lines_;
  FamilyFacts facts_;
  std::array<std::string, 3> values_;
  std::vector<std::uint32_t> sorted_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_BLOCK_BUILDER_H
