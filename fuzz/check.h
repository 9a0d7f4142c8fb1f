// The fuzz targets' one way to report a broken promise.
#ifndef GENLIST_FUZZ_CHECK_H
#define GENLIST_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

/// Aborts with `what` when `ok` is false; the fuzzer and the replay test both report an abort.
inline void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

#endif  // GENLIST_FUZZ_CHECK_H
