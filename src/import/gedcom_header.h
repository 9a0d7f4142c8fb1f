// What a GEDCOM file's HEAD record says that the reading of the rest depends on: the character
// set it names and whether it is GEDCOM 7. One reader, for the character set's detection and
// for the index.
#ifndef GENLIST_IMPORT_GEDCOM_HEADER_H
#define GENLIST_IMPORT_GEDCOM_HEADER_H

#include <string>
#include <string_view>

#include "import/gedcom_line.h"

namespace genlist::import {

/// What a HEAD record says.
struct GedcomHeader {
  /// The CHAR value as written, without the blanks after it ("" when none).
  std::string charset;
  /// The last VERS below a GEDC names GEDCOM 7 (see is_gedcom7_version).
  bool gedcom7 = false;
  /// A VERS below a GEDC was read.
  bool has_version = false;
};

/// Reads the lines of a HEAD record one by one, below its level-0 line.
class GedcomHeaderReader {
 public:
  /// Takes a line of the record at `level` (as clamp_level reads it), 1 or deeper.
  void line(int level, const GedcomLine& l);
  /// What the lines said.
  const GedcomHeader& header() const { return header_; }

 private:
  GedcomHeader header_;
  bool in_gedc_ = false;
};

/// The header of `text`, the first record's lines as LineScanner and parse_gedcom_line read
/// them (broken lines skipped, level jumps taken one level down), whatever that record's tag.
GedcomHeader read_gedcom_header(std::string_view text);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_GEDCOM_HEADER_H
