// What each program settles about its process before anything else runs.
#ifndef GENLIST_COMMON_START_UP_H
#define GENLIST_COMMON_START_UP_H

namespace genlist {

/// Sets the process up as both programs want it: writes cut off by a file size limit or by a
/// reader of standard output that went away fail and are reported instead of killing the
/// process, and big blocks of memory go back to the system when freed. Called first in main.
void start_up();

}  // namespace genlist

#endif  // GENLIST_COMMON_START_UP_H
