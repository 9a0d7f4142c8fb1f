// The whole conversion of a GEDCOM file's bytes into the data file genlist reads.
#ifndef GENLIST_IMPORT_IMPORT_GEDCOM_H
#define GENLIST_IMPORT_IMPORT_GEDCOM_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "import/decoded_text.h"
#include "import/privacy_rule.h"

namespace genlist::import {

/// What the privacy rule does with the people it masks.
enum class Living : std::uint8_t {
  kMask,  ///< written masked: first name Living, surname, sex and links kept
  kOmit,  ///< left out of the data file, with every link to them
};

/// Choices of one conversion beyond its input and output.
struct ImportOptions {
  /// Threads that share the work; 0 picks by the machine (default_threads()). The output is the
  /// same.
  unsigned threads = 0;
  /// The smallest part of the text one thread indexes; tests make it small to split small files.
  std::size_t min_part_bytes = std::size_t{1} << 22;
  /// When set, the people the rule presumes living, and the records marked private, are
  /// written masked; so are the events and attributes of anyone that a RESN marks private.
  std::optional<PrivacyRule> privacy;
  /// Under the privacy rule, whether the masked are written masked or left out.
  Living living = Living::kMask;
  /// Under the privacy rule, when set, gets the report (privacy_report.h) in pieces to be
  /// written one after the other: its header, then a line for each individual in file order.
  /// Left empty when the input is not a GEDCOM file.
  std::vector<std::string>* report = nullptr;
  /// Joins every value whole before fitting it to its line, rather than only as far as the line
  /// can show; the output is the same (tests and fuzzers check it), only slower on long values.
  bool whole_values = false;
};

/// The threads a conversion uses when not told: those the process may run on, up to the point
/// where more stopped paying.
unsigned default_threads();

/// What one conversion did.
struct ImportResult {
  /// False when the input is not a GEDCOM file; nothing was written then.
  bool ok = false;
  /// Blocks written.
  std::size_t individuals = 0;
  /// Text values shortened to fit their line.
  std::size_t values_cut = 0;
  /// Links left empty: they point at nothing, or the identifier does not fit its line.
  std::size_t links_dropped = 0;
  /// The file ends without its trailer (0 TRLR): it may have been cut short.
  bool no_trailer = false;
  /// The privacy rule was applied.
  bool privacy = false;
  /// Individuals masked (written masked, or left out): presumed living, and marked private by
  /// a RESN.
  std::size_t masked_living = 0, masked_restricted = 0;
  /// The masked were left out rather than written masked.
  bool omitted = false;
  /// Warnings of a masked person's full name in a shown person's text.
  std::size_t names_in_text = 0;
};

/// Converts a GEDCOM file's `bytes` (named `file_name` in messages), writing one block per
/// individual and the end-of-data line to `out`, with warnings on `diag`. Nothing is written
/// unless the bytes are a GEDCOM file. `release` hears how much of `bytes` is no longer needed.
ImportResult import_gedcom(std::string_view bytes, std::string_view file_name, Writer& out,
                           Diagnostics& diag, const ImportOptions& options = {},
                           const ReleaseInput& release = {});

/// The one-line summary of a conversion, without the program's name and line feed:
/// "family.ged: 3 individuals written to idata.kvr; 1 value cut, 0 links dropped, 2 warnings";
/// with the privacy rule, "..., 2 of them masked (1 presumed living, 1 marked private); ...",
/// or with the masked left out, "..., 2 left out (1 presumed living, 1 marked private); ...";
/// with masked names found in shown text, "... 2 warnings (1 of them a masked person's name in
/// shown text)" or "... 1 warning (a masked person's name in shown text)"; for a file without its
/// trailer, "...; the file may have been cut short (it has no 0 TRLR)".
std::string summary_line(std::string_view file_name, std::string_view output_name,
                         const ImportResult& result, std::size_t warnings);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_IMPORT_GEDCOM_H
