// Files made to make the conversion slow: each kind is converted at two sizes, and the time
// must grow about as the file does (work that grows with the square of the file takes 16
// times as long for 4 times the file).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>

#include "hostile_ged.h"
#include "import/import_gedcom.h"

namespace genlist::import {
namespace {

// Processor time of the calling thread in seconds, which other work on a busy machine does not
// inflate as it does the wall clock.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The quickest of three conversions of `ged` on the calling thread, in seconds; the output must
// be a whole file.
double seconds_to_convert(const std::string& ged) {
  double best = 1e9;
  for (int k = 0; k < 3; ++k) {
    Writer out;
    std::string messages;
    Diagnostics diag("genlist-import", &messages);
    ImportOptions options;
    options.threads = 1;
    const double start = thread_seconds();
    const ImportResult result = import_gedcom(ged, "t.ged", out, diag, options);
    const double took = thread_seconds() - start;
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(out.str().substr(out.str().size() - 4), "EOF\n");
    best = std::min(best, took);
  }
  return best;
}

TEST(HostileInput, TimeGrowsAsTheFile) {
  // Sizes at which the quadratic work took seconds at 4n (marks: 3.8 s, notes: 2 s,
  // identifiers: 5 s; the later kinds in docs/performance.md, genlist-import on hostile files)
  // and the linear work takes milliseconds, sanitizers included.
  const struct {
    std::string_view kind;
    std::size_t n;
  } kCases[] = {{"marks", 4000},  {"ansel", 4000},     {"note", 2500},    {"collide", 5000},
                {"blanks", 2000}, {"siblings", 20000}, {"sawtooth", 3000}};
  for (const auto& c : kCases) {
    for (const auto& kind : hostile_ged::kinds()) {
      if (kind.name != c.kind) continue;
      const double small = seconds_to_convert(kind.make(c.n));
      const double large = seconds_to_convert(kind.make(4 * c.n));
      // Linear growth is 4 times; the slack covers a busy machine, not a square (16 times).
      EXPECT_LE(large, 8 * small + 0.25)
          << c.kind << ": " << small << " s for n = " << c.n << ", " << large << " s for 4n";
    }
  }
}

}  // namespace
}  // namespace genlist::import
