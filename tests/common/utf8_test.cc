// The one reading of UTF-8: a sequence decoded, and a text judged whole, against glibc's
// converter, at every vector level this processor has.
#include "common/utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// Whether glibc's converter takes `bytes` whole as UTF-8.
bool iconv_takes(const std::string& bytes) {
  iconv_t cd = ::iconv_open("UTF-32LE", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = bytes;
  std::string out(4 * in.size() + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const bool ok = ::iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1);
  ::iconv_close(cd);
  return ok;
}

// The rule, from the converter: valid UTF-8 as it is, or once continuation bytes complete its
// last sequence. The few second bytes tried cover every lead byte's range.
bool oracle(const std::string& text) {
  if (iconv_takes(text)) return true;
  const char kMore[] = {'\x80', '\x90', '\xA0'};
  for (const char a : kMore) {
    if (iconv_takes(text + a)) return true;
    for (const char b : kMore) {
      if (iconv_takes(text + a + b) || iconv_takes(text + a + b + '\x80')) return true;
    }
  }
  return false;
}

// Each sequence's size, character and fault, as the converter and the usual practice of
// replacement have them: an ill-formed sequence is its longest start that could still begin a
// character, which one U+FFFD stands for.
TEST(Utf8Sequence, SizesCharactersAndFaults) {
  struct Case {
    std::string bytes;
    std::size_t size;
    char32_t code_point;
    bool valid, cut;
  } cases[] = {
      {"A", 1, 'A', true, false},
      {"\xC3\xB8x", 2, 0xF8, true, false},
      {"\xE2\x82\xAC", 3, 0x20AC, true, false},
      {"\xF0\x9F\x8C\xB3", 4, 0x1F333, true, false},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF, true, false},
      {"\xC3", 1, 0, false, true},
      {"\xE2\x82", 2, 0, false, true},
      {"\xF0\x9F\x8C", 3, 0, false, true},
      {"\xE2\x82x", 2, 0, false, false},
      {"\xC0\xAF", 1, 0, false, false},
      {"\xE0\x80\x80", 1, 0, false, false},
      {"\xED\xA0\x80", 1, 0, false, false},
      {"\xF4\x90\x80\x80", 1, 0, false, false},
      {"\xF5\x80", 1, 0, false, false},
      {"\x80", 1, 0, false, false},
      {"\xFF", 1, 0, false, false},
  };
  for (const Case& c : cases) {
    const Utf8Sequence s =
        utf8_sequence(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(s.size, c.size) << test::escape(c.bytes);
    EXPECT_EQ(s.valid, c.valid) << test::escape(c.bytes);
    EXPECT_EQ(s.cut, c.cut) << test::escape(c.bytes);
    if (c.valid) {
      EXPECT_EQ(s.code_point, c.code_point) << test::escape(c.bytes);
    }
    EXPECT_EQ(s.valid, iconv_takes(c.bytes.substr(0, c.size))) << test::escape(c.bytes);
  }
  // Every character there is, as the converter writes it.
  iconv_t cd = ::iconv_open("UTF-8", "UTF-32LE");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (char32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x3000 ? 1 : 61) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char in[4] = {static_cast<char>(cp), static_cast<char>(cp >> 8), static_cast<char>(cp >> 16),
                  0};
    char out[8];
    char* ip = in;
    char* op = out;
    std::size_t il = 4, ol = 8;
    ASSERT_NE(::iconv(cd, &ip, &il, &op, &ol), static_cast<std::size_t>(-1));
    const auto n = static_cast<std::size_t>(op - out);
    const Utf8Sequence s = utf8_sequence(reinterpret_cast<const unsigned char*>(out), n);
    ASSERT_TRUE(s.valid && s.size == n && s.code_point == cp) << static_cast<unsigned>(cp);
  }
  ::iconv_close(cd);
}

TEST(Utf8, AsciiRuns) {
  for (std::size_t size = 0; size < 40; ++size) {
    for (std::size_t at = 0; at <= size; ++at) {
      std::string t(size, 'a');
      if (at < size) t[at] = '\xC3';
      EXPECT_EQ(ascii_prefix(t), at) << size << " " << at;
      EXPECT_EQ(is_ascii(t), at == size) << size << " " << at;
    }
  }
}

TEST(Utf8Kind, CutAtTheEndOrNot) {
  struct Case {
    std::string text;
    bool utf8;
  } cases[] = {
      {"", true},
      {"Soren", true},
      {"S\xC3\xB8ren", true},
      {"S\xC3\xB8ren Kj\xC3\xA6r", true},
      {"\xE2\x82\xAC 100", true},
      {"\xF0\x9F\x8C\xB3 tree", true},
      {"Kj\xC3", true},             // cut after the lead byte
      {"\xE2\x82", true},           // cut inside a three-byte sequence
      {"\xF0\x9F\x8C", true},       // and inside a four-byte one
      {"Kj\xC3 r", false},          // a cut sequence is allowed at the very end only
      {"S\xF8ren", false},          // Latin-1
      {"\xF8", false},              // Latin-1 at the end, no lead byte at all
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80", false},          // the start of an overlong sequence
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xED\xA0", false},          // the start of one
      {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
      {"\xF5", false},
      {"\x80 alone", false},
      {"\xC3\xB8\xB8", false},  // a continuation byte too many
  };
  for (const Case& c : cases) {
    EXPECT_EQ(valid_utf8(c.text, Utf8End::kMayStopShort), c.utf8) << test::escape(c.text);
    EXPECT_EQ(oracle(c.text), c.utf8) << "oracle: " << test::escape(c.text);
    // Whole, a text is UTF-8 only as the converter takes it.
    EXPECT_EQ(valid_utf8(c.text), iconv_takes(c.text)) << test::escape(c.text);
  }
}

TEST(Utf8Kind, AgreesWithTheConverterOnShortStrings) {
  // Every string of up to three bytes from bytes that stand for each class, and longer random
  // ones, behind ASCII of every length so that the word-at-a-time skip meets them anywhere.
  const std::string kBytes =
      "\x00\x20\x41\x7F\x80\x8F\x90\x9F\xA0\xBF\xC0\xC1\xC2\xDF\xE0\xE1\xEC\xED\xEE\xEF\xF0\xF1\xF3"
      "\xF4\xF5\xFF"s;
  std::vector<std::string> texts;
  for (const char a : kBytes) {
    texts.push_back(std::string(1, a));
    for (const char b : kBytes) {
      texts.push_back(std::string{a, b});
      for (const char c : kBytes) texts.push_back(std::string{a, b, c});
    }
  }
  std::mt19937 rng(5);
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    const std::size_t n = 1 + rng() % 12;
    for (std::size_t k = 0; k < n; ++k) t += kBytes[rng() % kBytes.size()];
    texts.push_back(t);
  }
  for (const std::string& t : texts) {
    const std::string shifted = std::string(t.size() % 9, 'a') + t;
    ASSERT_EQ(valid_utf8(shifted, Utf8End::kMayStopShort), oracle(shifted))
        << test::escape(shifted);
    ASSERT_EQ(valid_utf8(shifted), iconv_takes(shifted)) << test::escape(shifted);
  }
}

// The kind of a text at every vector level this processor has, against the converter: each
// awkward sequence at every place in ASCII runs of lengths that put it at the first and the last
// byte of a 32-byte step, across two steps and in the last bytes judged a second time.
TEST(Utf8Kind, EveryLevelAgreesWithTheConverter) {
  const std::string kPieces[] = {"\xC3\xB8",
                                 "\xC2\x80",
                                 "\xDF\xBF",
                                 "\xC3",
                                 "\xB8",
                                 "\xC3\xB8\xB8",
                                 "\xC3\xC3\xB8",
                                 "\xC0\xAF",
                                 "\xC1\xBF",
                                 "\xE2\x82\xAC",
                                 "\xE2\x82",
                                 "\xE0\x80",
                                 "\xED\xA0\x80",
                                 "\xF0\x9F\x8C\xB3",
                                 "\xF4\x90\x80\x80",
                                 "\xF5\x80",
                                 "\xF8",
                                 "\xFF"};
  std::vector<VectorLevel> levels;
  for (const VectorLevel level : {VectorLevel::kPortable, VectorLevel::kSse2, VectorLevel::kAvx2}) {
    if (can_use(level)) levels.push_back(level);
  }
  auto expected = [](const std::string& t, Utf8End end) {
    if (end == Utf8End::kMayStopShort ? !oracle(t) : !iconv_takes(t)) return Utf8Kind::kInvalid;
    for (const char c : t) {
      if (static_cast<unsigned char>(c) >= 0x80) return Utf8Kind::kUtf8;
    }
    return Utf8Kind::kAscii;
  };
  auto check = [&](const std::string& t) {
    for (const Utf8End end : {Utf8End::kWhole, Utf8End::kMayStopShort}) {
      const Utf8Kind kind = expected(t, end);
      for (const VectorLevel level : levels) {
        const PathCap cap(level);
        ASSERT_EQ(utf8_kind(t, end), kind) << static_cast<int>(level) << " " << test::escape(t);
        ASSERT_EQ(valid_utf8(t, end), kind != Utf8Kind::kInvalid)
            << static_cast<int>(level) << " " << test::escape(t);
      }
    }
  };
  for (const std::size_t size : {1u, 31u, 32u, 33u, 34u, 64u, 65u, 96u, 127u, 128u, 129u, 200u}) {
    check(std::string(size, 'a'));
    for (const std::string& piece : kPieces) {
      for (std::size_t at = 0; at <= size; ++at) {
        std::string t(size, 'a');
        t.insert(at, piece);
        check(t);
        // Beside valid two-byte characters all through, which alone say UTF-8.
        std::string rich;
        while (rich.size() < size) rich += rich.size() % 5 == 0 ? "\xC5\x81" : "b";
        rich.insert(at < rich.size() ? at : rich.size(), piece);
        check(rich);
      }
    }
  }
  std::mt19937 rng(41);
  for (int round = 0; round < 3000; ++round) {
    std::string t;
    const std::size_t n = rng() % 300;
    while (t.size() < n) {
      const auto pick = rng() % 100;
      t += pick == 0   ? kPieces[rng() % std::size(kPieces)]
           : pick < 20 ? std::string(kPieces[rng() % 3])
                       : std::string(1, "ab <>()-\n"[rng() % 9]);
    }
    check(t);
  }
}

}  // namespace
}  // namespace genlist
