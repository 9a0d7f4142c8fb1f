// Line splitting: every mix of the four line ends gives the same lines and line numbers, from
// the vector twin and the portable one alike.
#include "import/line_scanner.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace genlist::import {
namespace {

// "number:text" for every line, joined by " | ".
template <bool kVector>
std::string lines_of(std::string_view text, std::size_t start = 0, std::uint64_t first = 1) {
  LineScanner<kVector> scan(text, start, first);
  std::string out;
  std::string_view line;
  while (scan.next(line)) {
    if (!out.empty()) out += " | ";
    out += std::to_string(scan.line_number()) + ":" + std::string(line);
  }
  return out;
}

TEST(LineScanner, EveryLineEnd) {
  struct Case {
    std::string_view text, lines;
  };
  static const Case kCases[] = {
      {"", ""},
      {"0 HEAD", "1:0 HEAD"},
      {"0 HEAD\n1 CHAR UTF-8\n0 TRLR\n", "1:0 HEAD | 2:1 CHAR UTF-8 | 3:0 TRLR"},
      {"0 HEAD\r\n1 CHAR UTF-8\r\n0 TRLR\r\n", "1:0 HEAD | 2:1 CHAR UTF-8 | 3:0 TRLR"},
      {"0 HEAD\r1 CHAR UTF-8\r0 TRLR\r", "1:0 HEAD | 2:1 CHAR UTF-8 | 3:0 TRLR"},
      {"0 HEAD\n\r1 CHAR UTF-8\n\r0 TRLR\n\r", "1:0 HEAD | 2:1 CHAR UTF-8 | 3:0 TRLR"},
      // Mixed in one file, and no line end after the last line.
      {"a\rb\nc\r\nd\n\re", "1:a | 2:b | 3:c | 4:d | 5:e"},
      // Two ends of one kind are an empty line between; CR LF CR LF is two line ends.
      {"a\n\nb\r\rc\r\n\r\nd", "1:a | 2: | 3:b | 4: | 5:c | 6: | 7:d"},
      // LF CR LF: one LF CR end, then an empty line.
      {"a\n\r\nb", "1:a | 2: | 3:b"},
      {"\n", "1:"},
  };
  for (const Case& c : kCases) {
    const std::string vector = lines_of<true>(c.text);
    EXPECT_EQ(vector, c.lines) << "text: " << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(lines_of<false>(c.text), vector)
        << "portable, text: " << testing::PrintToString(std::string(c.text));
  }
}

TEST(LineScanner, StartsMidTextAndStopsAtTheViewsEnd) {
  const std::string_view text = "0 HEAD\n0 @I1@ INDI\n1 NAME A\n0 TRLR\n";
  const std::size_t start = text.find("0 @I1@");
  const std::size_t end = text.find("0 TRLR");
  EXPECT_EQ(lines_of<true>(text.substr(0, end), start, 2), "2:0 @I1@ INDI | 3:1 NAME A");
  EXPECT_EQ(lines_of<false>(text.substr(0, end), start, 2), "2:0 @I1@ INDI | 3:1 NAME A");
}

}  // namespace
}  // namespace genlist::import

namespace genlist::import {
namespace {

// The lines `LineScanner<kVector>` hands out, told or not that no CR follows.
template <bool kVector>
std::vector<std::string> scanned(const std::string& text, bool no_cr) {
  LineScanner<kVector> scan(text, 0, 1, no_cr);
  std::vector<std::string> got;
  std::string_view line;
  while (scan.next(line)) got.emplace_back(line);
  return got;
}

// The lines of random texts, of every length around the 32 bytes searched inline, with every
// kind of line end, from both twins against a plain reading byte by byte.
TEST(LineScanner, LinesOfEveryLengthReadAsByteByByte) {
  std::mt19937 rng(3);
  const char* const ends[] = {"\n", "\r", "\r\n", "\n\r", "\n\n", "\r\r"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int lines = static_cast<int>(rng() % 12);
    for (int k = 0; k < lines; ++k) {
      text.append(rng() % 90, static_cast<char>('a' + rng() % 26));
      text += ends[rng() % std::size(ends)];
    }
    if (rng() % 2 == 0) text.append(rng() % 40, 'z');  // a last line without its end
    std::vector<std::string> expected;
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t e = i;
      while (e < text.size() && text[e] != '\n' && text[e] != '\r') ++e;
      expected.push_back(text.substr(i, e - i));
      if (e < text.size() && e + 1 < text.size() && (text[e + 1] == '\n' || text[e + 1] == '\r') &&
          text[e + 1] != text[e]) {
        ++e;
      }
      i = e + 1;
    }
    const bool no_cr = LineScanner<true>(text).no_cr_ahead();
    EXPECT_EQ(no_cr, text.find('\r') == std::string::npos) << round;
    EXPECT_EQ(LineScanner<false>(text).no_cr_ahead(), no_cr) << round;
    EXPECT_EQ(scanned<true>(text, false), expected) << round;
    EXPECT_EQ(scanned<false>(text, false), expected) << "portable, " << round;
    if (no_cr) {
      // Told that there is no CR, the scan reads the same lines.
      EXPECT_EQ(scanned<true>(text, true), expected) << round;
      EXPECT_EQ(scanned<false>(text, true), expected) << "portable, " << round;
    }
  }
}

}  // namespace
}  // namespace genlist::import
