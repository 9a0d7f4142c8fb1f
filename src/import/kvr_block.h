// One individual's 22-line block of the data file genlist reads, and the end-of-data line.
#ifndef GENLIST_IMPORT_KVR_BLOCK_H
#define GENLIST_IMPORT_KVR_BLOCK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/kvr_format.h"
#include "common/writer.h"

namespace genlist::import {

/// The values of one block, as views; any bytes at all (they are cleaned when written).
using KvrValues = std::array<std::string_view, kKvrLineCount>;

/// What writing one block had to change.
struct BlockChanges {
  /// Text values shortened to fit their line.
  std::size_t cut = 0;
  /// Bit f set when line f's value was among them, for the warnings that name it.
  std::uint32_t cut_lines = 0;
  /// Identifiers (own or linked) left empty because they do not fit their line.
  std::size_t dropped = 0;
  /// The individual's own identifier was among those left out.
  bool id_dropped = false;
};

/// Writes "REC", the twenty field lines and "END". Each value loses tabs, line ends, other
/// control characters (as blanked_length) and zero bytes (a blank stands for each, a zero byte
/// goes), then its outer blanks, and is written as HTML text ('&', '<' and '>' as "&amp;",
/// "&lt;" and "&gt;"); a value too long for its line, counted as written, is cut on a character
/// boundary that splits no combining sequence nor character reference, an identifier too long
/// is left out. `masked` keeps only the lines kept_when_masked() names, with
/// kMaskedFirstName as the first name. `scratch` is reused storage. A non-empty identifier of
/// `instead` is written in place of the value's own when that is not empty, and is then the one
/// that must fit its line. Under PathCap(VectorLevel::kPortable) every byte of every value is
/// read one by one, with the same result (for the tests that compare). `written_id`, when given,
/// gets the identifier as its line holds it.
BlockChanges write_block(const KvrValues& values, bool masked, Writer& out, std::string& scratch,
                         const KvrValues* instead = nullptr, std::string* written_id = nullptr);

/// Writes the end-of-data line that follows the last block.
void write_end_of_data(Writer& out);

/// A value as write_block() cleans it before fitting it to its line: a view of `v` or of
/// `scratch`, which the next call may reuse.
std::string_view clean_value(std::string_view v, std::string& scratch);

/// A cleaned text value longer than `max_value` bytes cut as write_block() cuts it; others as
/// they are.
std::string_view cut_value(std::string_view cleaned, std::size_t max_value);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_KVR_BLOCK_H
