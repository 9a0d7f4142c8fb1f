// Run control: the command line, the page's name and the order of the run.
#ifndef GENLIST_RUN_H
#define GENLIST_RUN_H

#include <string>
#include <string_view>

#include "record_table.h"

namespace genlist {

/// The program's version.
inline constexpr char r_version[] = GENLIST_VERSION;

/// The page's name when the command line gives none.
inline constexpr std::string_view kDefaultPage = "temp.html";

/// The page's name for this run, settled from the command line.
extern std::string filename;

/// Every individual of this run.
extern RecordTable individuals;

/// Reads "idata.kvr" from the working directory into `individuals`, reporting on standard
/// output; false (with a message on standard error) when the file cannot be read.
bool read_data();

/// Writes the page named by `filename` from `individuals`; false (with a message on standard
/// error) when it cannot be written.
bool write_i_data();

/// The whole run from the command line; returns the exit status.
int run_main(int argc, char** argv);

/// What a run over in-memory input produces.
struct RunResult {
  std::string console;      ///< standard output
  std::string page;         ///< the page (empty when reading failed)
  std::string diagnostics;  ///< standard error
  std::size_t records = 0;  ///< records read
};

/// The whole run over `input` as the data file's bytes, entirely in memory.
RunResult run_in_memory(std::string_view input, std::string_view page_name = kDefaultPage);

}  // namespace genlist

#endif  // GENLIST_RUN_H
