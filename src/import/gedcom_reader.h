// The lines of a GEDCOM text as every reading of the importer takes them: blank lines passed
// over, each other line taken apart the one way (read_line), and a level that jumps more than
// one below the line before read one level down. Both passes, the notes and the dates read
// their lines through it, so they all see the same structure.
#ifndef GENLIST_IMPORT_GEDCOM_READER_H
#define GENLIST_IMPORT_GEDCOM_READER_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "import/gedcom_line.h"

namespace genlist::import {

/// One line that is not blank, as GedcomReader hands it out.
struct ReadLine {
  /// kLine, or kBroken for a line that is not "LEVEL [@XREF@] TAG [VALUE]".
  LineKind kind = LineKind::kBroken;
  /// The level it is read at (see clamp_level); for a broken line, the line before's.
  int level = 0;
  /// Its parts, when it reads; `parts.level` is the level as written.
  GedcomLine parts;
  /// The line as written, without its line end.
  std::string_view raw;
  /// Its number.
  std::uint64_t number = 0;
};

/// Hands out the lines of a LineScanner or LfLineScanner that are not blank, taken apart.
template <class Scanner>
class GedcomReader {
 public:
  /// Reads what `scan` hands out, the line before it read at level `previous`; `general`
  /// takes every line apart the general way (see read_line).
  explicit GedcomReader(Scanner scan, bool general = false, int previous = 0)
      : scan_(std::move(scan)), general_(general), previous_(previous) {}

  /// The next line that is not blank; false when the text is used up.
  [[gnu::always_inline]] bool next(ReadLine& line) {
    while (scan_.next(line.raw)) {
      if (take(line)) return true;
    }
    return false;
  }

  /// next(), but a line of the usual form (see usual_level) at most one level below the line
  /// before, for which `wanted(level, raw, tag_end)` is false, is passed over with its level
  /// alone: such a line is always one that reads, at that level.
  template <class Wanted>
  [[gnu::always_inline]] bool next_wanted(ReadLine& line, Wanted wanted) {
    while (scan_.next(line.raw)) {
      std::size_t tag_end = 0;
      const int level = usual_level(line.raw, tag_end);
      if (level != 0 && level <= previous_ + 1 && !wanted(level, line.raw, tag_end)) {
        previous_ = level;
        last_ = scan_.line_number();
        continue;
      }
      if (take(line)) return true;
    }
    return false;
  }

  /// Hands out the next line without taking it apart, as a line that reads at `level`: for a
  /// line whose parts the caller knows are not wanted (a record's first line, say); false when
  /// the text is used up.
  bool next_untaken(ReadLine& line, int level) {
    if (!scan_.next(line.raw)) return false;
    line.kind = LineKind::kLine;
    line.number = last_ = scan_.line_number();
    line.level = previous_ = level;
    return true;
  }

  /// Number of the last line that was not blank, handed out or passed over (0 for none).
  std::uint64_t last_line() const { return last_; }
  /// Number of the last line the scanner handed out, blank or not.
  std::uint64_t line_number() const { return scan_.line_number(); }

 private:
  // Takes `line.raw` apart; false for a blank line.
  [[gnu::always_inline]] bool take(ReadLine& line) {
    const LineKind kind = read_line(line.raw, line.parts, general_);
    if (kind == LineKind::kBlank) return false;
    line.kind = kind;
    line.number = scan_.line_number();
    last_ = line.number;
    if (kind == LineKind::kLine) previous_ = clamp_level(previous_, line.parts.level);
    line.level = previous_;
    return true;
  }

  Scanner scan_;
  bool general_;
  int previous_;
  std::uint64_t last_ = 0;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_READER_H
