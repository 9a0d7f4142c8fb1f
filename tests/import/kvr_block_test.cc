// Blocks as genlist reads them: every value clean and within its line, identifiers never cut,
// masked individuals reduced to name, sex and links.
#include "import/kvr_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/cpu_features.h"
#include "support/test_util.h"

namespace genlist::import {
namespace {

struct Written {
  std::string text;
  BlockChanges changes;
};

// `general` holds the block to its portable path.
Written write(const KvrValues& values, bool masked = false, bool general = false) {
  std::optional<PathCap> cap;
  if (general) cap.emplace(VectorLevel::kPortable);
  Writer out;
  std::string scratch;
  Written w;
  w.changes = write_block(values, masked, out, scratch);
  w.text = out.str();
  return w;
}

// The blocks skip the bytes that need no rewriting sixteen at a time; byte by byte gives the same
// block, whichever byte of a value, at whichever place, needs it.
TEST(WriteBlock, SkippingPlainBytesChangesNothing) {
  const std::string specials[] = {"&",
                                  "<",
                                  ">",
                                  "\t",
                                  std::string(1, '\0'),
                                  "\x7F",
                                  "\xC2\x85",
                                  "\xC2\xA9",
                                  "\xE2\x80\xA8",
                                  "\xE2\x80\x94",
                                  "\x1F",
                                  "\xC2",
                                  "\xE2\x81\xA6",
                                  " "};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string value(at, 'a');
      for (std::size_t k = 0; k < value.size(); k += 5) value[k] = static_cast<char>('A' + k % 26);
      value += special;
      value += "xyz";
      std::string longer = value + std::string(150, 'q');
      KvrValues values{};
      values[1] = value;
      values[7] = longer;
      values[16] = value;
      const Written fast = write(values), general = write(values, false, true);
      EXPECT_EQ(fast.text, general.text) << at;
      EXPECT_EQ(fast.changes.cut, general.changes.cut) << at;
    }
  }
}

// A value's last bytes are read sixteen at a time only when they lie in one page: values that
// end at every place before a page's end, with a byte to rewrite anywhere or nowhere in them,
// give the same block as the byte-by-byte reading.
TEST(WriteBlock, ValuesAtAPagesEnd) {
  constexpr std::size_t kPage = 4096;
  std::vector<char> memory(3 * kPage, 'a');
  char* const page_end =
      memory.data() + (kPage - reinterpret_cast<std::uintptr_t>(memory.data()) % kPage) + kPage;
  for (std::size_t size = 1; size <= 20; ++size) {
    for (std::size_t gap = 0; gap <= 17; ++gap) {
      for (std::size_t special = 0; special <= size; ++special) {
        char* const begin = page_end - gap - size;
        std::fill(begin - 1, page_end + 1, 'a');
        if (special < size) begin[special] = '<';
        begin[size] = '&';  // just past the value: not part of it
        KvrValues values{};
        values[1] = std::string_view(begin, size);
        const Written fast = write(values), general = write(values, false, true);
        EXPECT_EQ(fast.text, general.text) << size << " " << gap << " " << special;
      }
    }
  }
}

// The block with every empty field line left out, for short expectations.
std::string filled_lines(const std::string& block) {
  const genlist::test::KvrFile file = genlist::test::read_kvr(block + "EOF\n");
  EXPECT_EQ(file.fault, "") << block;
  std::string out;
  for (const genlist::test::KvrBlock& b : file.blocks) {
    out += b.start + "\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      if (!b.values[f].empty()) out += std::string(kKvrLines[f].prefix) + b.values[f] + "\n";
    }
    out += b.end + "\n";
  }
  return out;
}

// The place of a field's value among a block's values.
constexpr std::size_t at(KvrLine f) {
  return static_cast<std::size_t>(f);
}

KvrValues person() {
  KvrValues v{};
  v[at(KvrLine::kId)] = "I1";
  v[at(KvrLine::kFirstName)] = "Søren";
  v[at(KvrLine::kMiddleName)] = "Peder";
  v[at(KvrLine::kSurname)] = "Kjær";
  v[at(KvrLine::kSex)] = "M";
  v[at(KvrLine::kBirthDate)] = "3 MAR 1841";
  v[at(KvrLine::kBirthPlace)] = "Ribe";
  v[at(KvrLine::kNote)] = "A note";
  v[at(KvrLine::kFather)] = "I7";
  v[at(KvrLine::kMother)] = "I8";
  v[at(KvrLine::kSpouse)] = "I2";
  return v;
}

TEST(WriteBlock, AllTwentyLinesWithTheirPrefixes) {
  KvrValues v{};
  for (std::size_t f = 0; f < kKvrLineCount; ++f) v[f] = "x";
  EXPECT_EQ(write(v).text,
            "REC\nID: x\nFN: x\nMN: x\nSN: x\nSX: x\nBD: x\nBP: x\nBN: x\nDD: x\nDP: x\nDN: x\n"
            "UP: x\nUN: x\nED: x\nOC: x\nRE: x\nGN: x\nFA: x\nMO: x\nSP: x\nEND\n");
  EXPECT_EQ(write(KvrValues{}).text,
            "REC\nID: \nFN: \nMN: \nSN: \nSX: \nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \nUP: \nUN: \n"
            "ED: \nOC: \nRE: \nGN: \nFA: \nMO: \nSP: \nEND\n");
}

TEST(WriteBlock, CleansValues) {
  struct Case {
    std::string_view value, written;
  };
  static const Case kCases[] = {
      {"  Ribe  ", "Ribe"},
      {"a\tb", "a b"},
      {"a\rb\nc", "a b c"},
      {std::string_view("a\0b", 3), "ab"},
      {"\t\x01x\x7F", "x"},
      {"Kjær", "Kjær"},
      // Written as HTML text, so genlist's page shows these bytes instead of obeying them.
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"Smith & Sons", "Smith &amp; Sons"},
      {"&amp;", "&amp;amp;"},
      {"\"quoted\" 'too'", "\"quoted\" 'too'"},
      {" <\t> ", "&lt; &gt;"},
      // C1 controls, the line and paragraph separators and the bidirectional controls are
      // blanked too; their neighbours (no-break spaces, U+206A) are not.
      {"a\xC2\x80\xC2\x85\xC2\x9F"
       "b",
       "a   b"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       "a b c"},
      {"\xE2\x80\xAE"
       "evil\xE2\x80\xAA",
       "evil"},
      {"x\xE2\x81\xA6"
       "y\xE2\x81\xA9",
       "x y"},
      {"\xC2\xA0"
       "a\xE2\x80\xA7"
       "b\xE2\x80\xAF"
       "c\xE2\x81\xAA",
       "\xC2\xA0"
       "a\xE2\x80\xA7"
       "b\xE2\x80\xAF"
       "c\xE2\x81\xAA"},
  };
  for (const Case& c : kCases) {
    KvrValues v{};
    v[at(KvrLine::kBirthPlace)] = c.value;
    EXPECT_EQ(filled_lines(write(v).text), "REC\nBP: " + std::string(c.written) + "\nEND\n")
        << testing::PrintToString(std::string(c.value));
  }
}

TEST(WriteBlock, CutsLongTextOnCharacterAndClusterBoundaries) {
  struct Case {
    KvrLine field;
    std::string value, written;
  };
  const std::string a47(47, 'a');
  const std::string a87(87, 'a');
  static const std::string kE = "e\xCC\x81";  // e and a combining acute: one character
  const Case cases[] = {
      {KvrLine::kSurname, std::string(48, 's'), std::string(48, 's')},  // fits exactly
      {KvrLine::kSurname, std::string(49, 's'), std::string(48, 's')},  // one too many
      {KvrLine::kSurname, a47 + "ø", a47},                              // ø would end past 48
      {KvrLine::kSurname, a47 + kE, a47},  // no accent without its letter
      {KvrLine::kSurname, std::string(46, 'a') + kE + "x", std::string(46, 'a')},
      {KvrLine::kBirthPlace, a87 + "øx", a87},                              // places have 88
      {KvrLine::kBirthNote, std::string(150, 'n'), std::string(148, 'n')},  // notes have 148
      {KvrLine::kBirthDate, std::string(40, 'd') + std::string(10, ' ') + "dd",
       std::string(40, 'd')},  // no end blank
      // Counted as written, and never cut inside a character reference.
      {KvrLine::kSurname, a47 + "&", a47},
      {KvrLine::kSurname, std::string(43, 'a') + "&b", std::string(43, 'a') + "&amp;"},
      {KvrLine::kSurname, std::string(44, 'a') + "<b", std::string(44, 'a') + "&lt;"},
      {KvrLine::kSurname, std::string(45, 'a') + "<b", std::string(45, 'a')},
      {KvrLine::kSurname, std::string(41, 'a') + "&<", std::string(41, 'a') + "&amp;"},
      {KvrLine::kSurname, std::string(44, 'a') + "ø>", std::string(44, 'a') + "ø"},
  };
  for (const Case& c : cases) {
    KvrValues v{};
    v[at(c.field)] = c.value;
    const Written w = write(v);
    const std::string prefix(kKvrLines[at(c.field)].prefix);
    EXPECT_EQ(filled_lines(w.text), "REC\n" + prefix + c.written + "\nEND\n") << c.value;
    EXPECT_EQ(w.changes.cut, c.value == c.written ? 0u : 1u) << c.value;
    EXPECT_EQ(w.changes.dropped, 0u);
  }
}

TEST(WriteBlock, IdentifiersThatDoNotFitAreLeftOutNotCut) {
  KvrValues v = person();
  const std::string long_link(15, 'I');
  const std::string long_id(49, 'I');
  const std::string fits(14, 'F');
  v[at(KvrLine::kFather)] = fits;
  v[at(KvrLine::kMother)] = long_link;
  v[at(KvrLine::kSpouse)] = long_link;
  Written w = write(v);
  EXPECT_EQ(filled_lines(w.text),
            "REC\nID: I1\nFN: Søren\nMN: Peder\nSN: Kjær\nSX: M\nBD: 3 MAR 1841\nBP: Ribe\n"
            "GN: A note\nFA: FFFFFFFFFFFFFF\nEND\n");
  EXPECT_EQ(w.changes.dropped, 2u);
  EXPECT_FALSE(w.changes.id_dropped);

  // A link is written as the identifier it names is, so the two still match.
  v = person();
  v[at(KvrLine::kId)] = "A&B";
  v[at(KvrLine::kFather)] = "A&B";
  v[at(KvrLine::kMother)] = "<I1>&<I2>";  // 14 bytes written as 24: too long for a link
  w = write(v);
  EXPECT_NE(w.text.find("\nID: A&amp;B\n"), std::string::npos) << w.text;
  EXPECT_NE(w.text.find("\nFA: A&amp;B\nMO: \n"), std::string::npos) << w.text;
  EXPECT_EQ(w.changes.dropped, 1u);

  v = person();
  v[at(KvrLine::kId)] = long_id;
  w = write(v);
  EXPECT_NE(w.text.find("\nID: \n"), std::string::npos);
  EXPECT_EQ(w.changes.dropped, 1u);
  EXPECT_TRUE(w.changes.id_dropped);
  EXPECT_EQ(w.changes.cut, 0u);
}

TEST(WriteBlock, MaskedKeepsOnlyNameSexAndLinks) {
  KvrValues v = person();
  v[at(KvrLine::kDeathDate)] = "1 JAN 1990";
  v[at(KvrLine::kOccupation)] = "Pilot";
  EXPECT_EQ(write(v, true).text,
            "REC\nID: I1\nFN: Living\nMN: \nSN: Kjær\nSX: M\nBD: \nBP: \nBN: \nDD: \nDP: \nDN: \n"
            "UP: \nUN: \nED: \nOC: \nRE: \nGN: \nFA: I7\nMO: I8\nSP: I2\nEND\n");
  v[at(KvrLine::kSurname)] = "<b>Kjær</b>";
  v[at(KvrLine::kFirstName)] = "<i>Søren</i>";
  EXPECT_EQ(filled_lines(write(v, true).text),
            "REC\nID: I1\nFN: Living\nSN: &lt;b&gt;Kjær&lt;/b&gt;\nSX: M\nFA: I7\nMO: I8\n"
            "SP: I2\nEND\n");
  // A masked individual without a first name is written with one all the same, and empty
  // values are written alike however they are read.
  v[at(KvrLine::kFirstName)] = "";
  EXPECT_EQ(filled_lines(write(v, true).text),
            "REC\nID: I1\nFN: Living\nSN: &lt;b&gt;Kjær&lt;/b&gt;\nSX: M\nFA: I7\nMO: I8\n"
            "SP: I2\nEND\n");
  for (const bool masked : {false, true}) {
    EXPECT_EQ(write(v, masked).text, write(v, masked, true).text) << masked;
    EXPECT_EQ(write(KvrValues{}, masked).text, write(KvrValues{}, masked, true).text) << masked;
  }
}

TEST(WriteEndOfData, IsTheLastLine) {
  Writer out;
  write_end_of_data(out);
  EXPECT_EQ(out.str(), "EOF\n");
}

}  // namespace
}  // namespace genlist::import
