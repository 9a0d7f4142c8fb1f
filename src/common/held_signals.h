// The signals that end a run on request (Ctrl-C, a shutdown, a closed terminal), held back while
// a step that must not be cut in two runs.
#ifndef GENLIST_COMMON_HELD_SIGNALS_H
#define GENLIST_COMMON_HELD_SIGNALS_H

namespace genlist {

/// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread while any HeldSignals of it lives; when
/// the last goes, one that arrived meanwhile acts as it would have (by default, ends the process).
class HeldSignals {
 public:
  /// Holds the signals back from here on; must go on the thread that made it.
  HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  /// Lets through those the thread's first HeldSignals found unblocked, once no other is left.
  ~HeldSignals();
  /// Whether a signal held back will end the process when let through (default disposition).
  bool ending() const;
};

}  // namespace genlist

#endif  // GENLIST_COMMON_HELD_SIGNALS_H
