// Run control: the command line, the page's name and the order of the run.
#ifndef GENLIST_RUN_H
#define GENLIST_RUN_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "genlist/data_source.h"
#include "genlist/page_sink.h"
#include "genlist/page_styles.h"
#include "genlist/page_writer.h"

namespace genlist {

/// The program's version.
inline constexpr char r_version[] = GENLIST_VERSION;

/// The page's name when the command line gives none.
inline constexpr std::string_view kDefaultPage = "temp.html";

/// What the command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::string page{kDefaultPage};                   ///< the page's name, for kRun
  std::vector<std::string> ignored;                 ///< every page name when there are several
  std::string bad_option;                           ///< the argument that made a usage error
  std::string_view usage;                           ///< the usage error when not an option's
  bool quiet = false;                               ///< -q: no report on standard output
  const PageStyle* style = &page_styles().front();  ///< the style an option chose, or the default
  PageOptions options;                              ///< --title
};

/// Settles what the arguments (without the program's name) ask for. Exactly one name sets the
/// page; with none or several the page is the default. `-q`/`--quiet` leaves out the report,
/// `-h`/`--help` and `--version` ask for help and the version, a style's option chooses the
/// page and `--title TEXT` its title, `--` ends the options, and any other argument beginning
/// with '-' before it (or --title without its text) is a usage error, as is a style that needs
/// its output named (PageStyle::name_needed) given no name or several. The first of help,
/// version and error decides.
CommandLine parse_command_line(const std::vector<std::string_view>& args);

/// The usage text that --help prints.
std::string usage_text();

/// The run itself: the page's name on `console`, the page checked before `data` is read, the
/// data read once and the page written by `writer` to `page`; returns the exit status.
int run(const std::string& page_name, PageWriter& writer, DataSource& data, PageSink& page,
        Writer& console, Diagnostics& diag);

/// The whole run from the command line; returns the exit status.
int run_main(int argc, char** argv);

/// What a run over in-memory input produces.
struct RunResult {
  std::string console;                        ///< standard output
  std::string page;                           ///< the page (empty when reading failed)
  std::map<std::string, std::string> files;   ///< a site's files by name, for the site's style
  std::map<std::string, std::string> copies;  ///< a site's copied files, each from where
  std::string diagnostics;                    ///< standard error
  std::size_t records = 0;                    ///< records read, as the report counts them
  int status = 0;                             ///< the exit status
};

/// The whole run over `input` as the data file's bytes, entirely in memory: run() with the data
/// file's bytes given and the page collected.
RunResult run_in_memory(std::string_view input, std::string_view page_name = kDefaultPage,
                        const PageStyle& style = page_styles().front(),
                        const PageOptions& options = {});

}  // namespace genlist

#endif  // GENLIST_RUN_H
