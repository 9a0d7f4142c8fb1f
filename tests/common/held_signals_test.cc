// Tests of holding signals back: each case runs in a child process of its own, which a signal
// may end, and reports what it saw on the way.
#include "common/held_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/test_util.h"

namespace genlist {
namespace {

// Where a child writes what it saw, one word at a time, so that the words before its end are
// there however it ends.
int notes_fd = -1;

void note(const char* word) {
  const std::string line = std::string(word) + " ";
  if (::write(notes_fd, line.data(), line.size()) < 0) _exit(120);
}

void note_ending(const HeldSignals& held) {
  note(held.ending() ? "ending" : "not-ending");
}

struct Case {
  const char* name;
  int sig;
  void (*child)(int sig);
  const char* notes;  // what the child saw until it ended
  int status;         // its exit status, or 128 + the signal that ended it
};

// The signal is sent while held, to the process as kill(1) sends it: the child goes on until
// the last HeldSignals goes.
void held_then_let_through(int sig) {
  {
    HeldSignals held;
    ::kill(::getpid(), sig);
    note("alive");
    note_ending(held);
  }
  note("survived");
}

// Two, the first to come going first: the signal stays held until the second goes too.
void two_out_of_order(int sig) {
  std::optional<HeldSignals> first;
  first.emplace();
  HeldSignals second;
  ::kill(::getpid(), sig);
  first.reset();
  note("alive");
  note_ending(second);
}

// Ignored (nohup): held, it is no reason to stop, and it is dropped when let through.
void ignored(int sig) {
  ::signal(sig, SIG_IGN);
  {
    HeldSignals held;
    ::kill(::getpid(), sig);
    note_ending(held);
  }
  note("survived");
}

// Blocked by the caller before: it stays blocked.
void blocked_before(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  {
    HeldSignals held;
    ::kill(::getpid(), sig);
    note_ending(held);
  }
  sigset_t pending;
  ::sigpending(&pending);
  note(sigismember(&pending, sig) == 1 ? "still-pending" : "delivered");
}

TEST(HeldSignals, SignalsWaitUntilTheLastHolderGoes) {
  const Case cases[] = {
      {"SIGINT", SIGINT, held_then_let_through, "alive ending ", 128 + SIGINT},
      {"SIGTERM", SIGTERM, held_then_let_through, "alive ending ", 128 + SIGTERM},
      {"SIGHUP", SIGHUP, held_then_let_through, "alive ending ", 128 + SIGHUP},
      {"two holders, the first gone first", SIGTERM, two_out_of_order, "alive ending ",
       128 + SIGTERM},
      {"SIGHUP ignored", SIGHUP, ignored, "not-ending survived ", 0},
      {"SIGINT blocked before", SIGINT, blocked_before, "not-ending still-pending ", 0},
  };
  for (const Case& c : cases) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipe_fds[0]);
      notes_fd = pipe_fds[1];
      c.child(c.sig);
      _exit(0);
    }
    ::close(pipe_fds[1]);
    std::string notes;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) {
      notes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    EXPECT_EQ(test::wait_status(pid), c.status) << c.name;
    EXPECT_EQ(notes, c.notes) << c.name;
  }
}

}  // namespace
}  // namespace genlist
