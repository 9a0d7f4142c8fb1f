// The process settings both programs start with; library code leaves them alone, so tests and
// fuzzers that run the work in memory keep their own.
#include "common/start_up.h"

#include <malloc.h>

#include <csignal>

namespace genlist {

void start_up() {
  // An output cut off by a file size limit must be seen as a failed write, so the old file
  // stays; a reader of standard output that goes away is reported, not a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Big blocks come straight from the system and go back to it when freed: the importer builds
  // its index in parts, one a thread, then joins them, and without this the parts' memory
  // stayed with the allocator and the peak went from 1.8 to 2.3 times the file's size.
  (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

}  // namespace genlist
