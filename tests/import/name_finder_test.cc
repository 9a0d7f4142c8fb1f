// Many names found at once, word for word: whole words in any case, whatever parts them,
// overlapping names and names within names, HTML text, and time that grows with the text, not
// with the text times the names.
#include "import/name_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace genlist::import {
namespace {

// The names of `names` that `text` holds, in the order find() gives them, parted by "|".
std::string found_in(const std::vector<std::string_view>& names, std::string_view text,
                     bool html = false) {
  NameFinder finder;
  std::vector<std::string_view> by_number;
  for (const std::string_view name : names) {
    const std::uint32_t number = finder.add(name);
    if (number == by_number.size()) by_number.push_back(name);
  }
  finder.build();
  std::vector<std::uint32_t> found;
  NameFinder::Scratch scratch;
  finder.find(text, html, found, scratch);
  std::string out;
  for (const std::uint32_t n : found) out += (out.empty() ? "" : "|") + std::string(by_number[n]);
  return out;
}

TEST(NameFinder, FindsWholeWordsOnly) {
  struct Case {
    std::vector<std::string_view> names;
    std::string_view text, found;
  };
  const Case kCases[] = {
      {{"Jane Doe"}, "Jane Doe", "Jane Doe"},
      {{"Jane Doe"}, "a letter from jane DOE's aunt", "Jane Doe"},
      {{"Jane Doe"}, "(Jane-Doe), Jane\tDoe", "Jane Doe"},
      {{"Jane Doe"}, "Janet Doe, Jane Doer, MaryJane Doe", ""},
      {{"Jane Doe"}, "Jane Ann Doe", ""},
      {{"Jane  Doe"}, "Jane, Doe", "Jane  Doe"},
      {{"Jane Doe"}, "Jane Doe and Jane Doe again", "Jane Doe"},
      // Letters beyond ASCII belong to words, and their case is folded too.
      {{"Søren Kjær"}, "SØREN KJÆR", "Søren Kjær"},
      {{"Zoë Müller"}, "Zoë Müllerová", ""},
      {{"Zoë Müller"}, "Zoë Müller’s farm", "Zoë Müller"},
      // Names that overlap, and a name within another, each found once, as their ends come
      // (the longer first where they end together).
      {{"Ann Lee", "Lee Ann", "Lee"}, "Ann Lee Ann", "Ann Lee|Lee|Lee Ann"},
      {{"Mary Ann Lee", "Ann Lee"}, "Mary Ann Lee", "Mary Ann Lee|Ann Lee"},
      {{"Jan Berg", "Jane Berg"}, "Jane Berg", "Jane Berg"},
      {{"a a b"}, "a a a a b", "a a b"},
      // A name without a word is not looked for; names read the same are one.
      {{"--", "Jane Doe", "JANE doe"}, "-- jane doe", "Jane Doe"},
      {{}, "Jane Doe", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(found_in(c.names, c.text), c.found) << c.text;
  }
  // In HTML text a character reference parts words: "&amp;" is no word "amp".
  EXPECT_EQ(found_in({"Tom Jerry", "Lt Gt"}, "Tom &amp; Jerry &lt;gt&gt;", true), "Tom Jerry");
  EXPECT_EQ(found_in({"Tom Amp Jerry"}, "Tom &amp; Jerry", true), "");
  EXPECT_EQ(found_in({"Tom Amp Jerry"}, "Tom &amp; Jerry", false), "Tom Amp Jerry");
}

TEST(NameFinder, NumbersNamesOnceAndReusesItsScratch) {
  NameFinder finder;
  EXPECT_EQ(finder.add("Jane Doe"), 0u);
  EXPECT_EQ(finder.add("Per Berg"), 1u);
  EXPECT_EQ(finder.add(" jane,DOE "), 0u);
  EXPECT_EQ(finder.add(""), NameFinder::kNoName);
  EXPECT_EQ(finder.add("&&"), NameFinder::kNoName);
  finder.build();
  EXPECT_EQ(finder.names(), 2u);
  NameFinder::Scratch scratch;
  std::vector<std::uint32_t> found;
  finder.find("Per Berg", false, found, scratch);
  finder.find("Per Berg met Jane Doe", false, found, scratch);
  EXPECT_EQ(found, (std::vector<std::uint32_t>{1, 1, 0}));
}

TEST(NameFinder, FindsWhatASearchForEachNameFinds) {
  // Random names and texts of a few letters, so that names share their beginnings and ends,
  // lie within one another and overlap, and nodes have many children: the set found is the set
  // of names whose words a plain search finds among the text's.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  auto words = [&](std::size_t most, std::uint32_t letters) {
    std::string out;
    const std::size_t count = 1 + next(static_cast<std::uint32_t>(most));
    for (std::size_t w = 0; w < count; ++w) {
      if (!out.empty()) out += next(4) == 0 ? ", " : " ";
      for (std::size_t l = 0, size = 1 + next(3); l < size; ++l) {
        out += static_cast<char>('a' + next(letters));
      }
    }
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    const std::uint32_t letters = round % 2 == 0 ? 3 : 20;
    NameFinder finder;
    std::vector<std::string> read;  // each name as the finder reads it, by number
    for (std::size_t k = 0, count = 1 + next(40); k < count; ++k) {
      const std::string name = words(3, letters);
      const std::uint32_t number = finder.add(name);
      if (number == read.size()) {
        read.emplace_back();
        NameFinder::append_words(name, read.back());
      }
    }
    finder.build();
    NameFinder::Scratch scratch;
    for (int t = 0; t < 20; ++t) {
      const std::string text = words(12, letters);
      std::string text_read;
      NameFinder::append_words(text, text_read);
      std::vector<std::uint32_t> want;
      for (std::uint32_t n = 0; n < read.size(); ++n) {
        if (text_read.find(read[n]) != std::string::npos) want.push_back(n);
      }
      std::vector<std::uint32_t> found;
      finder.find(text, false, found, scratch);
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, want) << "round " << round << ": " << text;
    }
  }
}

// Processor time of the calling thread in seconds.
double thread_seconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A word of its own for each number.
std::string word(std::size_t k) {
  std::string w;
  for (int i = 0; i < 4; ++i, k /= 26) w += static_cast<char>('a' + k % 26);
  return w;
}

// The quickest of three runs of n names of three words each, looked for in n texts that name
// one of them each, on the calling thread; every name must be found.
double seconds_to_find(std::size_t n) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double start = thread_seconds();
    NameFinder finder;
    for (std::size_t i = 0; i < n; ++i) finder.add(word(i) + " " + word(i + n) + " " + word(i));
    finder.build();
    NameFinder::Scratch scratch;
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t k = (i * 7919) % n;
      finder.find("The farm of " + word(k) + " " + word(k + n) + " " + word(k) + ", a day's walk",
                  false, found, scratch);
    }
    best = std::min(best, thread_seconds() - start);
    EXPECT_EQ(found.size(), n);
  }
  return best;
}

TEST(NameFinder, TimeGrowsWithTheNamesAndTheText) {
  constexpr std::size_t kN = 5000;
  const double small = seconds_to_find(kN);
  const double large = seconds_to_find(4 * kN);
  // Linear growth is 4 times; a search for every name in every text grows 16 times.
  EXPECT_LE(large, 8 * small + 0.25)
      << small << " s for n = " << kN << ", " << large << " s for 4n";
}

}  // namespace
}  // namespace genlist::import
