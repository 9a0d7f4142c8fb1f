// Running the pieces of one stage of the import side by side.
#ifndef GENLIST_IMPORT_PARALLEL_H
#define GENLIST_IMPORT_PARALLEL_H

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace genlist::import {

/// One piece of work on a thread of its own. What the work throws (memory that runs out, say)
/// is kept and thrown again by join() on the thread that started it, as if the work had run
/// there, instead of ending the program. Where no thread can be had (a memory limit that
/// leaves no room for its stack), the work runs at once on the caller's thread.
class Task {
 public:
  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  /// Waits for the work, so that nothing it refers to goes away under it.
  ~Task() {
    if (thread_.joinable()) thread_.join();
  }

  /// Starts fn(); once per task.
  template <class Fn>
  void start(Fn fn) {
    try {
      thread_ = std::thread([this, fn]() mutable { run(fn); });
    } catch (...) {
      run(fn);
    }
  }
  /// Waits for the work to end; throws what it threw.
  void join() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  template <class Fn>
  void run(Fn& fn) noexcept {
    try {
      fn();
    } catch (...) {
      failure_ = std::current_exception();
    }
  }
  std::thread thread_;
  std::exception_ptr failure_;
};

/// Runs fn(k) for every k in [0, count), each on a thread of its own when `threads` allows more
/// than one (callers keep `count` within `threads`), and then(k) on the calling thread for each
/// k in order, as soon as piece k has ended while the later pieces may still run; returns once
/// all have ended. What a piece throws is thrown here once every piece has ended, and then() is
/// not called for it or for those after it.
template <class Fn, class Then>
void run_parallel(std::size_t count, unsigned threads, const Fn& fn, const Then& then) {
  if (count <= 1 || threads <= 1) {
    for (std::size_t k = 0; k < count; ++k) {
      fn(k);
      then(k);
    }
    return;
  }
  std::vector<Task> tasks(count);
  for (std::size_t k = 0; k < count; ++k) tasks[k].start([&fn, k] { fn(k); });
  // A piece's failure leaves the loop; the tasks' destructors then wait for the others.
  for (std::size_t k = 0; k < count; ++k) {
    tasks[k].join();
    then(k);
  }
}

/// run_parallel with nothing to do as each piece ends.
template <class Fn>
void run_parallel(std::size_t count, unsigned threads, const Fn& fn) {
  run_parallel(count, threads, fn, [](std::size_t) {});
}

/// `text` cut after line feeds into at most `threads` pieces of about equal size, none under
/// 4 MiB (one piece for a smaller text or one thread), for a stage whose work never reaches
/// across a line feed; the pieces joined give `text` back.
inline std::vector<std::string_view> pieces_after_line_feeds(std::string_view text,
                                                             unsigned threads) {
  constexpr std::size_t kMinPiece = std::size_t{1} << 22;
  const std::size_t pieces = threads <= 1 || text.size() < 2 * kMinPiece
                                 ? 1
                                 : std::min<std::size_t>(threads, text.size() / kMinPiece);
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  for (std::size_t k = 1; k < pieces && pos < text.size(); ++k) {
    const std::size_t lf = text.find('\n', std::max(pos, text.size() * k / pieces));
    if (lf == std::string_view::npos) break;
    parts.push_back(text.substr(pos, lf + 1 - pos));
    pos = lf + 1;
  }
  parts.push_back(text.substr(pos));
  return parts;
}

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PARALLEL_H
