// The report of a publication under the privacy rule: one line for each individual, saying what
// became of them and why, in the rule's own evidence.
#ifndef GENLIST_IMPORT_PRIVACY_REPORT_H
#define GENLIST_IMPORT_PRIVACY_REPORT_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "import/gedcom_index.h"
#include "import/privacy.h"

namespace genlist::import {

/// The report's first line, naming its tab-separated columns.
inline constexpr std::string_view kReportHeader = "identifier\twritten\tname\tverdict\treason\n";

/// What became of an individual in the data file.
enum class Published : std::uint8_t {
  kShown,    ///< written whole
  kMasked,   ///< written masked
  kOmitted,  ///< left out, with every link to them
};

/// The verdict's evidence in words: "died 1950", "buried (undated)", "born 1990", "birth date
/// unreadable: 14.07.1925", "no year of their own; mother born 1960, so about 1980", "child born
/// 1890", "RESN privacy on the person", "nothing to go on". `index` holds an unreadable date.
std::string privacy_reason(const Verdict& verdict, const GedcomIndex& index);

/// Appends one individual's line to `out`: their identifier in the GEDCOM file and in the data
/// file (empty for none), their `name` (its non-empty parts parted by blanks), what became of
/// them and `reason`. Tabs, line ends and other control characters become blanks, zero bytes
/// go, as in the data file, so no value can break a line or a column.
void append_report_line(std::string& out, std::string_view identifier, std::string_view written,
                        std::initializer_list<std::string_view> name, Published published,
                        std::string_view reason);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PRIVACY_REPORT_H
