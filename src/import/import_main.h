// The command line of genlist-import.
#ifndef GENLIST_IMPORT_IMPORT_MAIN_H
#define GENLIST_IMPORT_IMPORT_MAIN_H

namespace genlist::import {

/// The whole run of genlist-import from its command line; returns the exit status (0 done,
/// 1 failed, 2 usage error).
int import_main(int argc, char** argv);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_IMPORT_MAIN_H
