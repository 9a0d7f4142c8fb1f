// The bounded line read: what each read keeps, what it drops and where the next read starts.
#include "genlist/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "support/test_util.h"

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

// The tests below run at each vector level, the cap on it held for the test; a level the
// processor lacks is skipped.
class EachScan : public testing::TestWithParam<VectorLevel> {
 protected:
  void SetUp() override {
    if (!can_use(GetParam())) GTEST_SKIP() << "this processor cannot find line ends that way";
    cap_.emplace(GetParam());
  }
  void TearDown() override { cap_.reset(); }

 private:
  std::optional<PathCap> cap_;
};
class EachVectorScan : public EachScan {};

std::string scan_name(const testing::TestParamInfo<VectorLevel>& info) {
  switch (info.param) {
    case VectorLevel::kPortable:
      return "Scalar";
    case VectorLevel::kSse2:
      return "Sse2";
    case VectorLevel::kAvx2:
      return "Avx2";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(LineReader, EachScan,
                         testing::Values(VectorLevel::kPortable, VectorLevel::kSse2,
                                         VectorLevel::kAvx2),
                         scan_name);
INSTANTIATE_TEST_SUITE_P(LineReader, EachVectorScan,
                         testing::Values(VectorLevel::kSse2, VectorLevel::kAvx2), scan_name);

// Lines of every length around the read limits and around the 64-byte windows the reader
// scans, each read with a limit of its own, against a plain byte-by-byte model of the read.
TEST_P(EachScan, MatchesByteByByteModel) {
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

// Every read of the input, finding line ends at the level the cap leaves: whole lines three at a
// time where they fit, single reads where not, so that both ways of taking the found line ends
// are used. Each read's bytes and dropped count show where the line ends were found.
std::string trace(std::string_view input) {
  LineReader in(input);
  std::string out;
  std::array<std::string_view, 3> whole;
  std::string_view stored;
  std::uint64_t dropped = 0;
  for (;;) {
    if (in.read_whole_lines<3>({54, 94, 255}, whole)) {
      for (std::string_view line : whole) out += test::escape(line) + "|w\n";
      continue;
    }
    if (in.read(256, stored, dropped) == LineReader::Status::kEnd) return out + "end";
    out += test::escape(stored) + "|" + std::to_string(dropped) + "\n";
  }
}

// trace() with line ends found byte by byte.
std::string scalar_trace(std::string_view input) {
  const PathCap portable(VectorLevel::kPortable);
  return trace(input);
}

// A line feed at `at` of `fill` bytes of length `n`, or none when `at` is out of range.
std::string with_line_ends(std::size_t n, char fill, std::initializer_list<std::size_t> at) {
  std::string s(n, fill);
  for (std::size_t i : at) {
    if (i < n) s[i] = '\n';
  }
  return s;
}

struct ScanCase {
  std::string name;
  std::string input;
};

// Inputs whose line ends sit where the vector scans change step: at every offset near the 16-,
// 32- and 64-byte boundaries, at the very end, nowhere; so many that the list of found line ends
// fills up; around the end of the bytes scanned at once; between carriage returns, zero bytes and
// bytes that differ from a line feed only in their top bit.
std::vector<ScanCase> scan_cases() {
  std::vector<ScanCase> cases;
  const auto add = [&cases](std::string name, std::string input) {
    cases.push_back({std::move(name), std::move(input)});
  };
  for (std::size_t n = 0; n <= 200; ++n) {
    add("no line end, " + std::to_string(n) + " bytes", std::string(n, 'x'));
    for (std::size_t at = 0; at < n; ++at) {
      add("line end at " + std::to_string(at) + " of " + std::to_string(n),
          with_line_ends(n, 'x', {at}));
    }
  }
  const std::size_t edges[] = {0,  1,  14, 15, 16, 17, 30, 31,  32,
                               33, 47, 48, 62, 63, 64, 65, 127, 128};
  for (const std::size_t n : {64U, 65U, 128U, 129U, 192U}) {
    for (const std::size_t a : edges) {
      for (const std::size_t b : edges) {
        for (const char fill : {'x', '\r', '\0', '\x8a', '\xff', '\x0b'}) {
          add("line ends at " + std::to_string(a) + " and " + std::to_string(b) +
                  " and the end of " + std::to_string(n) + " bytes of " +
                  test::escape(std::string(1, fill)),
              with_line_ends(n, fill, {a, b, n - 1}));
        }
      }
    }
  }
  for (std::size_t n = 1; n <= 1200; n += n < 100 ? 1 : 7) {
    add(std::to_string(n) + " line feeds", std::string(n, '\n'));
    add(std::to_string(n) + " CR LF pairs", [n] {
      std::string s;
      for (std::size_t i = 0; i < n; ++i) s += "\r\n";
      return s;
    }());
  }
  for (const std::size_t at : {16382U, 16383U, 16384U, 16385U, 16447U, 16448U, 32767U, 32768U}) {
    add("line end at " + std::to_string(at) + " of 40000", with_line_ends(40000, 'x', {at}));
    add("line ends at 100 and " + std::to_string(at) + " of 40000",
        with_line_ends(40000, '\0', {100, at, 39999}));
  }
  std::mt19937 rng(11);
  for (int i = 0; i < 40; ++i) {
    std::string s(20000 + rng() % 200, 'x');
    for (char& c : s) c = "\n\rx\0\x8a"[rng() % (i % 2 == 0 ? 5 : 40) % 5];
    add("random bytes, round " + std::to_string(i), s);
  }
  return cases;
}

TEST_P(EachVectorScan, FindsTheLineEndsTheScalarScanFinds) {
  for (const ScanCase& c : scan_cases()) {
    // Also from an odd address, so that no load is aligned.
    const std::string shifted = "abc" + c.input;
    const std::string_view input = std::string_view(shifted).substr(3);
    ASSERT_EQ(trace(c.input), scalar_trace(c.input)) << c.name;
    ASSERT_EQ(trace(input), scalar_trace(input)) << c.name << ", shifted";
  }
}

TEST_P(EachVectorScan, ReadsTheFuzzCorpusAsTheScalarScanDoes) {
  std::size_t files = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(GENLIST_SOURCE_DIR "/fuzz/corpus/run_fuzz")) {
    const std::string input = test::read_file(entry.path().string());
    EXPECT_EQ(trace(input), scalar_trace(input)) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 0U) << "no corpus files";
}

}  // namespace
}  // namespace genlist
