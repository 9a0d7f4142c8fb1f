// The one-read judgement of a text against is_ascii, valid_utf8 and nfc_unchanged, on cases
// placed around the sixteen-byte blocks of its fast path and on random texts.
#include "import/utf8_facts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/cpu_features.h"

namespace genlist::import {
namespace {

std::string describe(const Utf8Facts& f) {
  return std::string(f.ascii ? "ascii " : "") + (f.valid ? "valid " : "invalid ") +
         (f.nfc ? "nfc" : "not-nfc") + (f.no_cr ? " no-cr" : "");
}

// The 32-byte blocks (where the processor has them), the 16-byte ones and byte by byte.
void expect_same(const std::string& text, const std::string& what) {
  const std::string expected = describe(utf8_facts_by_parts(text));
  EXPECT_EQ(describe(utf8_facts(text)), expected) << what << ", wide";
  const PathCap narrow(VectorLevel::kSse2);
  EXPECT_EQ(describe(utf8_facts(text)), expected) << what << ", narrow";
  const PathCap portable(VectorLevel::kPortable);
  EXPECT_EQ(describe(utf8_facts(text)), expected) << what << ", byte by byte";
}

TEST(Utf8Facts, AgreesWithTheSeparateChecksAtEveryPlaceInABlock) {
  struct Case {
    const char* name;
    std::string piece;
  };
  const Case kCases[] = {
      {"letter below U+0300", "\u00E9"},
      {"letter from U+0300 on", "\u0141"},
      {"combining mark", "e\u0301"},
      {"three-byte letter", "\u20AC"},
      {"four-byte letter", "\U0001F600"},
      {"lead without its continuation", "\xC3"},
      {"continuation alone", "\xA9"},
      {"overlong lead", "\xC0\xAF"},
      {"lead 0xC1", "\xC1\x81"},
      {"lead then ASCII", "\xC3x"},
      {"lead from U+0300 on then ASCII", "\xCEx"},
      {"lead from U+0300 on then a lead", "\xCE\xCE\xB1"},
      {"two leads", "\xC3\xC3\xA9"},
      {"surrogate", "\xED\xA0\x80"},
      {"cut three-byte", "\xE2\x82"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead 0xCB", "\xCB\x9C"},
      {"lead 0xCC", "\xCC\x81"},
      {"zero byte", std::string(1, '\0')},
      {"angstrom sign", "\u212B"},
      {"Greek letter", "\u03B1"},
      {"Greek ano teleia, which normal form C changes", "\u0387"},
      {"Greek numeral sign", "\u0374"},
      {"Cyrillic short i", "\u0439"},
      {"last two-byte lead", "\u07FF"},
      {"carriage return", "\r"},
      {"CR LF", "\r\n"},
      {"CR after a letter", "\u00E9\r"},
      {"CR after a broken lead", "\xC3\r"},
  };
  for (const Case& c : kCases) {
    // Around the first two 32-byte blocks, so around four 16-byte ones.
    for (std::size_t at = 0; at < 72; ++at) {
      for (const char* fill : {"a", "\u00E9"}) {
        std::string text;
        while (text.size() < at) text += fill;
        text += c.piece;
        std::string tail = text;
        for (int k = 0; k < 3; ++k) tail += "0123456789\u00F1abcd";
        expect_same(text, std::string(c.name) + " at " + std::to_string(at) + " (end)");
        expect_same(tail, std::string(c.name) + " at " + std::to_string(at));
      }
    }
  }
}

TEST(Utf8Facts, AgreesWithTheSeparateChecksOnRandomTexts) {
  const std::vector<std::string> pieces = {
      "a",        " ",      "\n",          "\u00E9", "\u00F1", "\u00C1",   "\u0141",
      "e\u0301",  "\u20AC", "\U0001F600",  "\xC3",   "\xA9",   "\xC0\xAF", "\xED\xA0\x80",
      "\xE2\x82", "\u02C6", "0 @I1@ INDI", "\u212B", "\u03AC", "\u0387",   "\u0374",
      "\u0439",   "\u0306", "\r",          "\r\n"};
  std::mt19937 rng(20);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 90);
    for (int k = 0; k < count; ++k) {
      // Mostly text a usual file has, now and then something else.
      const std::size_t pick = rng() % 8 < 6 ? rng() % 6 : rng() % pieces.size();
      if (rng() % 4 == 0) text += "\u03B1\u03BD";  // Greek, from U+0300 on
      text += pieces[pick];
    }
    expect_same(text, "random text " + std::to_string(round));
  }
}

TEST(Utf8Facts, TheJudgeSplitsAtLineFeedsAndKeepsItsAnswer) {
  std::string text;
  for (int k = 0; k < 300000; ++k) text += "1 NAME Jos\u00E9 /N\u00FA\u00F1ez/\n";
  for (const unsigned threads : {1u, 4u}) {
    Utf8Judge judge(threads);
    EXPECT_EQ(describe(judge.facts(text)), "valid nfc no-cr") << threads;
    EXPECT_TRUE(judge.no_cr_in(text)) << threads;
    EXPECT_FALSE(judge.no_cr_in(std::string_view(text).substr(1))) << threads;
    std::string with_cr = text;
    with_cr[with_cr.size() / 2 + 7] = '\r';  // far into one piece
    Utf8Judge fourth(threads);
    EXPECT_EQ(describe(fourth.facts(with_cr)), "valid nfc") << threads;
    EXPECT_FALSE(fourth.no_cr_in(with_cr)) << threads;
    std::string broken = text;
    broken[broken.size() / 2 + 7] = '\xC3';  // a lead before a blank, far into one piece
    Utf8Judge second(threads);
    EXPECT_EQ(describe(second.facts(broken)), "invalid not-nfc") << threads;
    std::string decomposed = text + "e\u0301\n";
    const PathCap by_parts(VectorLevel::kPortable);
    Utf8Judge third(threads);
    EXPECT_EQ(describe(third.facts(decomposed)), "valid not-nfc no-cr") << threads;
  }
}

}  // namespace
}  // namespace genlist::import
