// Where a program run from its build tree finds its manual page, which `man NAME` does not find
// until the program is installed.
#ifndef GENLIST_BUILT_MANUAL_H
#define GENLIST_BUILT_MANUAL_H

#include <string>
#include <string_view>

namespace genlist {

/// The manual page `file` (such as "genlist.1") as the build puts it beside the program whose
/// path is `program` (in man/ of its directory or of the one above), or empty when there is none.
std::string built_manual_page(std::string_view program, std::string_view file);

/// The line that --help adds for a program run from its build tree: "Built manual: man PATH\n",
/// or empty when the running program has no built page beside it.
std::string built_manual_line(std::string_view file);

}  // namespace genlist

#endif  // GENLIST_BUILT_MANUAL_H
