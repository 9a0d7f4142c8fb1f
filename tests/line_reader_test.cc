// The bounded line read: what each read keeps, what it drops and where the next read starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <thread>

#include "io.h"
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
    if (s == LineReader::Status::kError) return out + "error";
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
      {"largest limit", std::string(300, 'x') + "\nend\n", LineReader::kMaxLimit,
       std::string(255, 'x') + "|45 @1\nend\\n|0 @2\nend"},
  };
  for (const ReadCase& c : cases) {
    LineReader in(c.input);
    EXPECT_EQ(reads(in, c.limit), c.expected) << c.name;
  }
}

// Reads in turn with limits from `limits`, as `reads` shows them.
std::string mixed_reads(LineReader& in, const std::vector<std::size_t>& limits) {
  std::string out;
  std::string_view stored;
  std::uint64_t dropped = 0;
  for (std::size_t i = 0;; ++i) {
    LineReader::Status s = in.read(limits[i % limits.size()], stored, dropped);
    if (s == LineReader::Status::kEnd) return out + "end";
    if (s == LineReader::Status::kError) return out + "error";
    out += test::escape(stored) + "|" + std::to_string(dropped) + "\n";
  }
}

// Lines of every length around the read limits and around the reader's block size, so lines
// cross block boundaries, are cut across them, and are skipped across several of them.
std::string awkward_input(unsigned seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < (std::size_t{3} << 20)) {
    std::size_t len = 0;
    switch (rng() % 4) {
      case 0:
        len = rng() % 24;
        break;
      case 1:
        len = rng() % 200;
        break;
      case 2:
        len = 50 + rng() % 8;
        break;
      default:
        len = rng() % 3000000 < 20000 ? rng() % 1500000 : rng() % 160;
        break;
    }
    for (std::size_t i = 0; i < len; ++i) s += static_cast<char>("ab \r\0F"[rng() % 6]);
    s += '\n';
  }
  s += "tail without line feed";
  return s;
}

TEST(LineReader, FileAndPipeReadLikeMemory) {
  const std::vector<std::size_t> limits{9, 54, 54, 94, 154, 20, 9};
  for (unsigned seed : {1u, 2u}) {
    std::string input = awkward_input(seed);
    LineReader mem(input);
    std::string expected = mixed_reads(mem, limits);

    test::TempDir dir;
    test::write_file(dir / "input", input);
    int fd = ::open((dir / "input").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
      LineReader file(fd);
      EXPECT_EQ(mixed_reads(file, limits), expected) << "file, seed " << seed;
    }
    ::close(fd);

    // A pipe hands the reader short, uneven reads.
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    std::thread feeder([&] {
      std::mt19937 rng(seed);
      for (std::size_t at = 0; at < input.size();) {
        std::size_t n = std::min<std::size_t>(input.size() - at, 1 + rng() % 70000);
        ssize_t w = ::write(p[1], input.data() + at, n);
        if (w <= 0) break;
        at += static_cast<std::size_t>(w);
      }
      ::close(p[1]);
    });
    {
      LineReader pipe(p[0]);
      EXPECT_EQ(mixed_reads(pipe, limits), expected) << "pipe, seed " << seed;
    }
    feeder.join();
    ::close(p[0]);
  }
}

TEST(LineReader, ReadErrorIsReported) {
  // Reading a directory fails with EISDIR.
  test::TempDir dir;
  int fd = ::open(dir.path().c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader in(fd);
  std::string_view stored;
  std::uint64_t dropped = 0;
  EXPECT_EQ(in.read(9, stored, dropped), LineReader::Status::kError);
  EXPECT_EQ(in.error(), EISDIR);
  ::close(fd);
}

}  // namespace
}  // namespace genlist
