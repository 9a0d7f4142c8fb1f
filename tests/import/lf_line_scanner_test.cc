// Line splitting by line-feed masks: the same lines, line numbers and positions as LineScanner
// on text without CRs, wherever the scan starts and stops, from each twin of each.
#include "import/lf_line_scanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "import/line_scanner.h"

namespace genlist::import {
namespace {

// "number:text@position" for every line, joined by " | ".
template <class Scanner>
std::string lines_of(Scanner& scan) {
  std::string out;
  std::string_view line;
  while (scan.next(line)) {
    if (!out.empty()) out += " | ";
    out += std::to_string(scan.line_number()) + ":" + std::string(line) + "@" +
           std::to_string(scan.position());
  }
  return out;
}

// Both scanners, vector and portable, over text[start, end), the first line there numbered
// `first`: all four read alike.
void expect_same(const std::string& text, std::size_t start, std::size_t end, std::uint64_t first) {
  LineScanner<true> general(std::string_view(text).substr(0, end), start, first);
  LineScanner<false> general_portable(std::string_view(text).substr(0, end), start, first);
  LfLineScanner<true> quick(text, start, first, end);
  LfLineScanner<false> quick_portable(text, start, first, end);
  const std::string expected = lines_of(general);
  const auto where = [&] {
    return "text: " + testing::PrintToString(text) + " from " + std::to_string(start) + " to " +
           std::to_string(end);
  };
  EXPECT_EQ(lines_of(general_portable), expected) << "portable LineScanner, " << where();
  EXPECT_EQ(lines_of(quick), expected) << where();
  EXPECT_EQ(lines_of(quick_portable), expected) << "portable LfLineScanner, " << where();
}

TEST(LfLineScanner, ReadsAsLineScanner) {
  struct Case {
    std::string text;
    std::size_t start, end;
  };
  const std::string long_line(200, 'x');
  const Case kCases[] = {
      {"", 0, 0},
      {"0 HEAD", 0, 6},
      {"0 HEAD\n1 CHAR UTF-8\n0 TRLR\n", 0, 27},
      // Empty lines, and the last line without its line feed.
      {"\n\na\n\nb", 0, 6},
      // Starting mid-text, and stopping before its end: what follows is never taken.
      {"0 HEAD\n0 @I1@ INDI\n1 NAME A\n0 TRLR\n", 7, 28},
      {"0 HEAD\n0 @I1@ INDI\n1 NAME A", 7, 20},
      {"0 HEAD\n0 @I1@ INDI\n1 NAME A\n", 7, 22},
      // A line longer than a block, and line feeds on the blocks' edges.
      {long_line + "\n" + long_line, 0, 401},
      {std::string(63, 'a') + "\n" + std::string(63, 'b') + "\n" + std::string(64, 'c') + "\n", 0,
       193},
      {std::string(64, 'a') + "\n" + std::string(10, 'b'), 64, 75},
  };
  for (const Case& c : kCases) expect_same(c.text, c.start, c.end, 5);
}

// Random texts of lines of every length around the 64 bytes of a block, scanned from a random
// line start to a random end, with bytes past the end that a scan must not take.
TEST(LfLineScanner, RandomTextsReadAsLineScanner) {
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    std::vector<std::size_t> starts{0};
    const int lines = static_cast<int>(rng() % 14);
    for (int k = 0; k < lines; ++k) {
      text.append(rng() % 140, static_cast<char>('a' + rng() % 26));
      text += '\n';
      starts.push_back(text.size());
    }
    if (rng() % 2 == 0) text.append(rng() % 70, 'z');  // a last line without its line feed
    const std::size_t start = starts[rng() % starts.size()];
    // The end at a line's start, anywhere at all, or the text's end.
    std::size_t end = text.size();
    switch (rng() % 3) {
      case 0:
        end = starts[rng() % starts.size()];
        break;
      case 1:
        end = rng() % (text.size() + 1);
        break;
      default:
        break;
    }
    if (end < start) end = text.size();
    expect_same(text, start, end, 1 + rng() % 100);
  }
}

}  // namespace
}  // namespace genlist::import
