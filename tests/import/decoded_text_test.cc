// Decoding in pieces gives exactly what decoding the whole text at once gives, and hands the
// input back as it goes.
#include "import/decoded_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/line_scanner.h"
#include "import/unicode_text.h"

namespace genlist::import {
namespace {

TEST(DecodeText, PiecesDecodeLikeTheWhole) {
  const std::vector<std::string> inputs{
      "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Søren /Kjær/\n0 TRLR\n",
      // Combining marks at the start of lines compose only within their line.
      "\xEF\xBB\xBF"
      "0 HEAD\r\n1 NAME Rene\xCC\x81\r\n\xCC\x81x\r\n1 NAME A\xCC\x8A\r\n",
      // Ill-formed bytes become U+FFFD, counted the same in every piece.
      "0 HEAD\r1 NAME \xC3\r1 NAME \xE2\x82x\r1 NAME \xFF\xFE ok\r",
      "no line end at all, e\xCC\x81 and \xF0\x9F\x98\x80",
      // Already in normal form C: passed on as it is.
      "0 HEAD\n1 NAME S\xC3\xB8ren /Kj\xC3\xA6r/\n",
      "",
  };
  for (const std::string& in : inputs) {
    const Detection how = detect_charset(in);
    DecodeStats whole_stats;
    const std::string whole = decode_to_utf8(in, how, whole_stats);
    for (std::size_t piece = 1; piece <= in.size() + 1; ++piece) {
      DecodeStats stats;
      std::vector<std::size_t> released;
      std::string storage;
      const std::string_view text = decode_text(
          in, how, stats, storage, [&](std::size_t n) { released.push_back(n); }, piece);
      ASSERT_EQ(text, whole) << "piece " << piece << " of " << testing::PrintToString(in);
      EXPECT_EQ(stats.replaced, whole_stats.replaced) << "piece " << piece;
      for (std::size_t i = 1; i < released.size(); ++i) EXPECT_LT(released[i - 1], released[i]);
      if (in.empty()) continue;
      if (text.data() == storage.data()) {
        // Decoded into storage: all of the input was handed back.
        ASSERT_FALSE(released.empty());
        EXPECT_EQ(released.back(), in.size());
      } else {
        // Text that needs no change is the input itself, which must stay.
        EXPECT_TRUE(released.empty());
        EXPECT_EQ(text.data(), in.data() + how.bom_size);
      }
    }
  }
}

// The lines named for ill-formed UTF-8 are those on which the parser finds the U+FFFD that
// stands for it (the inputs hold none of their own), whatever the pieces and the line ends.
TEST(DecodeText, NamesTheLinesOfIllFormedBytes) {
  std::string many = "\xEF\xBB\xBF";
  for (int i = 0; i < 30; ++i) many += "1 NAME \xC3\xA9\xFF\n";
  const std::vector<std::string> inputs{
      "\xEF\xBB\xBF"
      "0 HEAD\n1 CHAR UTF-8\n1 NAME Jos\xC3\xA9\n1 NAME M\xFCller\n0 TRLR\n",
      "\xEF\xBB\xBF"
      "0 HEAD\r\n1 NAME \xC3\xA9\xC3\xA9\xC3\xA9\r\n\r\n1 NAME \xFF\r\n1 NAME \xFF \xE2\x82\r\n",
      // LF CR is one line end, CR CR two, and a line may end the text. Each file has more valid
      // letters than ill-formed bytes, so it stays UTF-8.
      "\xEF\xBB\xBF"
      "0 HEAD\n\r1 \xC3\xA9\xC3\xA9\r\r\xFF\n\r\n\xFF\r\xC3\xA9\xFF",
      "\xEF\xBB\xBF"
      "\xFF\n\n\n\r\r\r\n\xFF\r\n\r\xFF \xC3\xA9\xC3\xA9\xC3\xA9",
      many,
  };
  for (const std::string& in : inputs) {
    const Detection how = detect_charset(in);
    ASSERT_EQ(how.charset, Charset::kUtf8) << testing::PrintToString(in);
    DecodeStats whole_stats;
    const std::string whole = decode_to_utf8(in, how, whole_stats);
    std::vector<std::pair<std::uint64_t, std::size_t>> expected;
    LineScanner<true> scan(whole);
    std::string_view line;
    while (scan.next(line) && expected.size() < kMaxReplacedLines) {
      std::size_t n = 0;
      for (std::size_t at = line.find(kReplacementUtf8); at != std::string_view::npos;
           at = line.find(kReplacementUtf8, at + 1)) {
        ++n;
      }
      if (n != 0) expected.emplace_back(scan.line_number(), n);
    }
    ASSERT_FALSE(expected.empty());
    for (std::size_t piece = 1; piece <= in.size() + 1; ++piece) {
      DecodeStats stats;
      std::string storage;
      decode_text(in, how, stats, storage, {}, piece);
      std::vector<std::pair<std::uint64_t, std::size_t>> got;
      for (const ReplacedLine& r : stats.lines) got.emplace_back(r.line, r.count);
      EXPECT_EQ(got, expected) << "piece " << piece << " of " << testing::PrintToString(in);
    }
  }
}

TEST(DecodeText, OtherSetsDecodeWhole) {
  const std::string in = "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME S\xB2ren /Kj\xB5r/\n0 TRLR\n";
  const Detection how = detect_charset(in);
  ASSERT_EQ(how.charset, Charset::kAnsel);
  DecodeStats stats;
  std::vector<std::size_t> released;
  std::string storage;
  const std::string_view text = decode_text(
      in, how, stats, storage, [&](std::size_t n) { released.push_back(n); }, 4);
  EXPECT_NE(text.find("1 NAME Søren /Kjær/\n"), std::string::npos);
  EXPECT_EQ(released, std::vector<std::size_t>{in.size()});
}

TEST(DecodeText, AsciiUnderAnEightBitSetIsReadInPlace) {
  const std::string in = "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Soren /Kjaer/\n0 TRLR\n";
  const Detection how = detect_charset(in);
  ASSERT_EQ(how.charset, Charset::kAnsel);
  DecodeStats stats;
  std::vector<std::size_t> released;
  std::string storage;
  const std::string_view text = decode_text(
      in, how, stats, storage, [&](std::size_t n) { released.push_back(n); }, 4);
  EXPECT_EQ(text.data(), in.data());
  EXPECT_EQ(text, in);
  EXPECT_TRUE(released.empty()) << "the input is the text, so none of it may go";
}

TEST(DecodeText, ThreadsCheckEveryPiece) {
  // Big enough to be checked in pieces; the one character to normalise sits in each piece in
  // turn.
  std::string line = "1 NOTE S\xC3\xB8ren and some more text to fill the line\n";
  std::string clean;
  while (clean.size() < (std::size_t{1} << 25)) clean += line;
  const Detection how = detect_charset(clean);
  for (unsigned threads : {1u, 3u, 8u}) {
    DecodeStats stats;
    std::string storage;
    EXPECT_EQ(decode_text(clean, how, stats, storage, {}, std::size_t{1} << 24, threads).data(),
              clean.data())
        << threads << " threads: text in normal form C is read in place";
    for (std::size_t at : {std::size_t{10}, clean.size() / 3, clean.size() / 2, clean.size() - 5}) {
      std::string text = clean;
      text.replace(text.rfind('\n', at) + 1, 1, "e\xCC\x81");
      const std::string_view got =
          decode_text(text, how, stats, storage, {}, std::size_t{1} << 24, threads);
      EXPECT_EQ(got.data(), storage.data()) << threads << " threads, change at " << at;
      EXPECT_NE(got.find("\xC3\xA9 NOTE"), std::string_view::npos) << at;
    }
  }
}

}  // namespace
}  // namespace genlist::import
