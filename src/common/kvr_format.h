// The data file's format, the contract between the importer that writes idata.kvr and genlist
// that reads it: each 22-line block is a start line, twenty value lines behind their prefixes
// and an end line, and an end-of-data line follows the last block.
#ifndef GENLIST_KVR_FORMAT_H
#define GENLIST_KVR_FORMAT_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace genlist {

/// The twenty value lines of a block, in the order they stand in it.
enum class KvrLine : std::uint8_t {
  kId,
  kFirstName,
  kMiddleName,
  kSurname,
  kSex,
  kBirthDate,
  kBirthPlace,
  kBirthNote,
  kDeathDate,
  kDeathPlace,
  kDeathNote,
  kBurialPlace,
  kBurialNote,
  kEducation,
  kOccupation,
  kReligion,
  kNote,
  kFather,
  kMother,
  kSpouse,
};

/// Number of value lines in a block.
inline constexpr std::size_t kKvrLineCount = 20;

/// The read limit of the start and end lines: a read keeps at most limit - 1 bytes of a line.
inline constexpr std::size_t kKvrMarkLimit = 9;
/// The line that starts a block.
inline constexpr std::string_view kKvrStart = "REC";
/// The line that ends a block.
inline constexpr std::string_view kKvrEnd = "END";
/// The line that follows the last block.
inline constexpr std::string_view kKvrEndOfData = "EOF";
/// Where a start line tells the end of the data: its byte there is kKvrEndOfData's.
inline constexpr std::size_t kKvrEndOfDataAt = 2;

/// How one value line is written and read.
struct KvrLineFormat {
  std::string_view name;    ///< what diagnostics call the line
  std::string_view prefix;  ///< the line's first four bytes
  std::size_t limit;        ///< read limit: a read keeps at most limit - 1 bytes of the line
  bool shown;               ///< the listing page shows the value
  bool identifier;          ///< the value names an individual: never cut, only left out
  /// The longest value a read keeps whole: the limit less the prefix, the line feed and the
  /// terminating zero of the read.
  std::size_t max_value;
};

/// A line's format, its longest whole value computed from the others.
constexpr KvrLineFormat kvr_line(std::string_view name, std::string_view prefix, std::size_t limit,
                                 bool shown, bool identifier) {
  return {name, prefix, limit, shown, identifier, limit - prefix.size() - 2};
}

/// Format of every value line, indexed by KvrLine.
inline constexpr std::array<KvrLineFormat, kKvrLineCount> kKvrLines{{
    kvr_line("identifier", "ID: ", 54, true, true),
    kvr_line("first name", "FN: ", 54, true, false),
    kvr_line("middle name", "MN: ", 54, true, false),
    kvr_line("surname", "SN: ", 54, true, false),
    kvr_line("sex", "SX: ", 54, true, false),
    kvr_line("birth date", "BD: ", 54, true, false),
    kvr_line("birth place", "BP: ", 94, false, false),
    kvr_line("birth note", "BN: ", 154, false, false),
    kvr_line("death date", "DD: ", 54, true, false),
    kvr_line("death place", "DP: ", 94, false, false),
    kvr_line("death note", "DN: ", 154, false, false),
    kvr_line("burial place", "UP: ", 94, false, false),
    kvr_line("burial note", "UN: ", 154, false, false),
    kvr_line("education", "ED: ", 94, false, false),
    kvr_line("occupation", "OC: ", 94, false, false),
    kvr_line("religion", "RE: ", 94, false, false),
    kvr_line("general note", "GN: ", 154, false, false),
    kvr_line("father", "FA: ", 20, false, true),
    kvr_line("mother", "MO: ", 20, false, true),
    kvr_line("spouse", "SP: ", 20, false, true),
}};

/// The format of one value line.
constexpr const KvrLineFormat& format(KvrLine line) {
  return kKvrLines[static_cast<std::size_t>(line)];
}

/// The first name of a record masked as living (genlist-import --private): the pages show such
/// a record by this name and its surname alone.
inline constexpr std::string_view kMaskedFirstName = "Living";

/// Whether a masked record keeps line `line`'s value: its identifier, surname, sex and family
/// links, so that the tree stays whole; every other line is empty, but for the first name,
/// which is kMaskedFirstName.
constexpr bool kept_when_masked(KvrLine line) {
  return format(line).identifier || line == KvrLine::kSurname || line == KvrLine::kSex;
}

/// Whether a record whose first name shows as `first_name` is masked as living.
constexpr bool is_masked(std::string_view first_name) {
  return first_name == kMaskedFirstName;
}

// The section after the end-of-data line, which the records' reader never reaches: family
// blocks and person blocks, each a start line, value lines behind their prefixes in any order
// and kKvrEnd. Their lines are found by prefix, not by place.

/// The line that starts a family block.
inline constexpr std::string_view kKvrFamilyStart = "FAM";
/// The line that starts a person block.
inline constexpr std::string_view kKvrPersonStart = "PER";
/// The line that ends a block of the section: the records' end line.
inline constexpr std::string_view kKvrSectionEnd = kKvrEnd;

/// The value lines of a family block; all but kChild stand at most once in a block.
enum class KvrFamilyLine : std::uint8_t {
  kHusband,
  kWife,
  kMarriageDate,
  kMarriagePlace,
  kDivorceDate,
  kChild,
};

/// Number of kinds of value line in a family block.
inline constexpr std::size_t kKvrFamilyLineCount = 6;

/// Format of each value line of a family block, indexed by KvrFamilyLine. Identifiers have the
/// room of a record's own identifier line, so every identifier a record has can be linked.
inline constexpr std::array<KvrLineFormat, kKvrFamilyLineCount> kKvrFamilyLines{{
    kvr_line("husband", "HU: ", 54, false, true),
    kvr_line("wife", "WI: ", 54, false, true),
    kvr_line("marriage date", "MD: ", 54, false, false),
    kvr_line("marriage place", "MP: ", 94, false, false),
    kvr_line("divorce date", "DV: ", 54, false, false),
    kvr_line("child", "CH: ", 54, false, true),
}};

/// The value lines of a person block, each at most once in a block; kId is required.
enum class KvrPersonLine : std::uint8_t {
  kId,
  kNameSuffix,
  kNickname,
  kBurialDate,
};

/// Number of value lines of a person block.
inline constexpr std::size_t kKvrPersonLineCount = 4;

/// Format of each value line of a person block, indexed by KvrPersonLine.
inline constexpr std::array<KvrLineFormat, kKvrPersonLineCount> kKvrPersonLines{{
    kvr_line("identifier", "ID: ", 54, false, true),
    kvr_line("name suffix", "NS: ", 54, false, false),
    kvr_line("nickname", "NI: ", 54, false, false),
    kvr_line("burial date", "BU: ", 54, false, false),
}};

/// The format of one value line of a family block.
constexpr const KvrLineFormat& format(KvrFamilyLine line) {
  return kKvrFamilyLines[static_cast<std::size_t>(line)];
}

/// The format of one value line of a person block.
constexpr const KvrLineFormat& format(KvrPersonLine line) {
  return kKvrPersonLines[static_cast<std::size_t>(line)];
}

}  // namespace genlist

#endif  // GENLIST_KVR_FORMAT_H
