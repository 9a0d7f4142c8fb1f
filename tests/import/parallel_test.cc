// Running a stage's pieces side by side: every piece exactly once, however many threads.
#include "import/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace genlist::import {
namespace {

TEST(RunParallel, EveryPieceOnce) {
  for (const unsigned threads : {0u, 1u, 4u}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::thread::id> ran_on(count);
      run_parallel(count, threads, [&](std::size_t k) {
        ++runs[k];
        ran_on[k] = std::this_thread::get_id();
      });
      for (std::size_t k = 0; k < count; ++k) {
        EXPECT_EQ(runs[k].load(), 1) << threads << " threads, piece " << k << " of " << count;
        // One thread, or one piece, runs where it was asked; more use threads of their own.
        EXPECT_EQ(ran_on[k] == std::this_thread::get_id(), threads <= 1 || count == 1)
            << threads << " threads, piece " << k << " of " << count;
      }
    }
  }
}

// The pieces' ends are taken in order on the caller's thread, each once its piece is done, so
// their output can be written in order while later pieces still run.
TEST(RunParallel, EndsTakenInOrderOnTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  for (const unsigned threads : {1u, 4u}) {
    std::vector<std::atomic<int>> done(4);
    std::vector<std::size_t> taken;
    run_parallel(
        4, threads,
        [&](std::size_t k) {
          // The last piece ends first.
          if (k != 3) {
            while (done[3].load() == 0 && threads > 1) std::this_thread::yield();
          }
          ++done[k];
        },
        [&](std::size_t k) {
          EXPECT_EQ(std::this_thread::get_id(), caller) << k;
          EXPECT_EQ(done[k].load(), 1) << k;
          taken.push_back(k);
        });
    EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1, 2, 3})) << threads << " threads";
  }
}

// Memory that runs out in one piece reaches the caller as if the piece had run there, once the
// other pieces have ended, instead of ending the program.
TEST(RunParallel, PieceThatThrowsReachesTheCaller) {
  for (const unsigned threads : {1u, 4u}) {
    std::vector<std::atomic<int>> runs(4);
    EXPECT_THROW(run_parallel(4, threads,
                              [&](std::size_t k) {
                                if (k == 1) throw std::bad_alloc();
                                ++runs[k];
                              }),
                 std::bad_alloc)
        << threads << " threads";
    if (threads > 1) {
      for (const std::size_t k : {0U, 2U, 3U}) EXPECT_EQ(runs[k].load(), 1) << "piece " << k;
    }
  }
}

// Pieces are cut only after a line feed, give the text back joined, and are not made smaller
// than the stage's thread start-up is worth.
TEST(PiecesAfterLineFeeds, CutAfterLineFeedsIntoAtMostThreadsPieces) {
  const std::string line(99, 'x');
  std::string lines;
  while (lines.size() < (std::size_t{40} << 20)) lines += line + "\n";
  const std::string one_line((std::size_t{40} << 20), 'y');
  struct Case {
    const char* what;
    std::string_view text;
    unsigned threads;
    std::size_t pieces;
  };
  const Case cases[] = {
      {"empty", "", 8, 1},
      {"small", std::string_view(lines).substr(0, 1000), 8, 1},
      {"one thread", lines, 1, 1},
      {"40 MiB on 4 threads", lines, 4, 4},
      {"40 MiB on 16 threads: pieces of 4 MiB at least", lines, 16, 10},
      {"no line feed to cut after", one_line, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string_view> parts = pieces_after_line_feeds(c.text, c.threads);
    EXPECT_EQ(parts.size(), c.pieces);
    std::string joined;
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (k + 1 < parts.size()) {
        ASSERT_FALSE(parts[k].empty());
        EXPECT_EQ(parts[k].back(), '\n');
      }
      joined += parts[k];
    }
    EXPECT_TRUE(joined == c.text);
  }
}

}  // namespace
}  // namespace genlist::import
