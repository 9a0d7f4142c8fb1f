// Running the built genlist-import in the program tests, and the GEDCOM files they give it.
#ifndef GENLIST_TESTS_PROGRAMS_IMPORT_PROGRAM_H
#define GENLIST_TESTS_PROGRAMS_IMPORT_PROGRAM_H

#include <string>
#include <string_view>

#include "support/test_util.h"

namespace genlist::import {

/// Runs the built genlist-import in `dir` with these arguments, as a shell reads them.
inline test::Outcome import(const test::TempDir& dir, const std::string& args) {
  return test::run_shell(dir.path(), "'" GENLIST_IMPORT_BINARY "' " + args);
}

/// A UTF-8 GEDCOM file of these records, between its header and its trailer.
inline std::string ged(std::string_view records) {
  return "0 HEAD\n1 CHAR UTF-8\n" + std::string(records) + "0 TRLR\n";
}

}  // namespace genlist::import

#endif  // GENLIST_TESTS_PROGRAMS_IMPORT_PROGRAM_H
