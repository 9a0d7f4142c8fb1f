// Signals held back by blocking them, not caught: whatever the process does with them otherwise
// (die by them, ignore them under nohup) it still does, only later.
#include "common/held_signals.h"

#include <pthread.h>

#include <csignal>

namespace genlist {

namespace {

constexpr int kHeld[] = {SIGINT, SIGTERM, SIGHUP};

// How many HeldSignals live on this thread, and which of the held signals the first of them
// unblocks again: those the thread did not block already.
thread_local int depth = 0;
thread_local sigset_t released;

}  // namespace

HeldSignals::HeldSignals() {
  if (depth++ > 0) return;
  sigset_t held;
  sigset_t before;
  sigemptyset(&held);
  for (const int sig : kHeld) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  sigemptyset(&released);
  for (const int sig : kHeld) {
    if (sigismember(&before, sig) == 0) sigaddset(&released, sig);
  }
}

HeldSignals::~HeldSignals() {
  if (--depth > 0) return;
  // A signal that arrived meanwhile is delivered before this returns.
  pthread_sigmask(SIG_UNBLOCK, &released, nullptr);
}

bool HeldSignals::ending() const {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (const int sig : kHeld) {
    if (sigismember(&pending, sig) == 0 || sigismember(&released, sig) == 0) continue;
    // An ignored signal stays pending while blocked, and is dropped when let through.
    struct sigaction action {};
    if (sigaction(sig, nullptr, &action) != 0) continue;
    if ((action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL) return true;
  }
  return false;
}

}  // namespace genlist
