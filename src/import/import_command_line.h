// What genlist-import's command line asks for, settled before anything is read or written.
#ifndef GENLIST_IMPORT_IMPORT_COMMAND_LINE_H
#define GENLIST_IMPORT_IMPORT_COMMAND_LINE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace genlist::import {

/// The output file's name when the command line gives none.
inline constexpr std::string_view kDefaultOutput = "idata.kvr";

/// The most threads --threads asks for.
inline constexpr unsigned kMaxThreads = 256;

/// The usage text that --help prints.
extern const std::string_view kImportUsage;

/// What the command line asks for.
struct ImportCommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  /// For kUsageError, the message as the program reports it behind its name.
  std::string error;
  bool force = false;                  ///< -f: an existing output is replaced
  bool privacy = false;                ///< --private: the privacy rule applies
  bool pictures = true;                ///< false for --no-pictures
  std::optional<int> living_years;     ///< --living-years N
  std::optional<int> today;            ///< --today DATE, as year * 10000 + month * 100 + day
  std::optional<unsigned> threads;     ///< --threads N
  bool omit = false;                   ///< --living omit: the masked are left out
  bool living_given = false;           ///< --living was given (mask or omit)
  std::optional<std::string> report;   ///< --report FILE, "-" for standard output
  std::string output{kDefaultOutput};  ///< the output file, "-" for standard output
  std::string input;                   ///< the GEDCOM file
};

/// Settles what the arguments (without the program's name) ask for. Options may come before
/// or after the file, a value after its option or behind '=' (-oFILE too); `--` ends the
/// options, and a lone '-' is a file name. The first argument that decides (help, the version
/// or a mistake) ends the reading; what is missing or does not fit together is a usage error.
ImportCommandLine parse_import_command_line(const std::vector<std::string_view>& args);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_IMPORT_COMMAND_LINE_H
