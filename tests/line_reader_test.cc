// The bounded line read: what each read keeps, what it drops and where the next read starts.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_util.h"

namespace genlist {
namespace {

// Every read of the input with one limit, as "kept bytes|dropped count" lines, then "end".
std::string reads(LineReader& in, std::size_t limit) {
  std::string out;
  std::string_view stored;
  std::uint64_t dropped = 0;
  for (;;) {
    LineReader::Status s = in.read(limit, stored, dropped);
    if (s == LineReader::Status::kEnd) return out + "end";
    out += test::escape(stored) + "|" + std::to_string(dropped) + " @" + std::to_string(in.line()) +
           "\n";
  }
}

struct ReadCase {
  const char* name;
  std::string input;
  std::size_t limit;
  std::string expected;
};

TEST(LineReader, BoundedReads) {
  using namespace std::string_literals;
  const ReadCase cases[] = {
      {"line that fits", "abc\n", 9, "abc\\n|0 @1\nend"},
      {"last line without line feed", "ab\ncd", 9, "ab\\n|0 @1\ncd|0 @2\nend"},
      {"empty input", "", 9, "end"},
      {"empty lines", "\n\n", 9, "\\n|0 @1\n\\n|0 @2\nend"},
      {"limit - 2 characters fit whole", "1234567\nx\n", 9, "1234567\\n|0 @1\nx\\n|0 @2\nend"},
      {"limit - 1 characters lose only the line feed", "12345678\nx\n", 9,
       "12345678|0 @1\nx\\n|0 @2\nend"},
      {"longer line is cut and the rest skipped", "123456789AB\nx\n", 9,
       "12345678|3 @1\nx\\n|0 @2\nend"},
      {"long last line without line feed", "123456789AB", 9, "12345678|3 @1\nend"},
      {"carriage returns are ordinary bytes", "a\rb\r\n\r\r\r", 9,
       "a\\rb\\r\\n|0 @1\n\\r\\r\\r|0 @2\nend"},
      {"zero bytes are kept", "a\0b\n\0\n"s, 9, "a\\x00b\\n|0 @1\n\\x00\\n|0 @2\nend"},
      {"largest limit", std::string(300, 'x') + "\nend\n", 256,
       std::string(255, 'x') + "|45 @1\nend\\n|0 @2\nend"},
  };
  for (const ReadCase& c : cases) {
    LineReader in(c.input);
    EXPECT_EQ(reads(in, c.limit), c.expected) << c.name;
  }
}

// Lines of every length around the read limits and around the 64-byte windows the reader
// scans, each read with a limit of its own, against a plain byte-by-byte model of the read.
TEST(LineReader, MatchesByteByByteModel) {
  std::mt19937 rng(5);
  const std::size_t limits[] = {9, 54, 94, 154, 20, 256, 2, 3};
  for (int round = 0; round < 200; ++round) {
    std::string input;
    while (input.size() < 3000) {
      std::size_t len = rng() % 3 == 0 ? rng() % 300 : rng() % 70;
      for (std::size_t i = 0; i < len; ++i) input += "ab \r\0F"[rng() % 6];
      if (rng() % 10 != 0) input += '\n';
    }
    LineReader in(input);
    std::size_t pos = 0;
    for (int read = 0;; ++read) {
      const std::size_t limit = limits[rng() % std::size(limits)];
      std::string_view stored;
      std::uint64_t dropped = 0;
      const LineReader::Status status = in.read(limit, stored, dropped);
      if (pos == input.size()) {
        ASSERT_EQ(status, LineReader::Status::kEnd) << "round " << round;
        break;
      }
      // The model: keep up to limit - 1 bytes or through a line feed; skip the rest of the line.
      std::size_t keep = 0;
      while (keep < limit - 1 && pos + keep < input.size() && input[pos + keep] != '\n') ++keep;
      if (keep < limit - 1 && pos + keep < input.size()) ++keep;  // the line feed
      std::string_view expected(input.data() + pos, keep);
      pos += keep;
      std::uint64_t skipped = 0;
      if (keep == limit - 1 && expected.back() != '\n') {
        while (pos < input.size() && input[pos] != '\n') ++pos, ++skipped;
        if (pos < input.size()) ++pos;
      }
      ASSERT_EQ(status, LineReader::Status::kLine) << "round " << round << " read " << read;
      ASSERT_EQ(test::escape(stored), test::escape(expected))
          << "round " << round << " read " << read;
      ASSERT_EQ(dropped, skipped) << "round " << round << " read " << read;
      ASSERT_EQ(stored.data(), expected.data()) << "a view into the input";
    }
  }
}

}  // namespace
}  // namespace genlist
