// Whether the page declares UTF-8: the rule on each shown text, and the judgement the table makes
// as it is filled, against the rule applied to the cleaned fields.
#include "genlist/page_charset.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "common/writer.h"
#include "genlist/listing.h"
#include "genlist/record_table.h"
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

TEST(IsUtf8ToItsEnd, Cases) {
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
    EXPECT_EQ(is_utf8_to_its_end(c.text), c.utf8) << test::escape(c.text);
    EXPECT_EQ(oracle(c.text), c.utf8) << "oracle: " << test::escape(c.text);
  }
}

TEST(IsUtf8ToItsEnd, AgreesWithTheConverterOnShortStrings) {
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
    ASSERT_EQ(is_utf8_to_its_end(shifted), oracle(shifted)) << test::escape(shifted);
  }
}

// The kind of a text with every way of comparing bytes this processor has, against the converter:
// each awkward sequence at every place in ASCII runs of lengths that put it at the first and the
// last byte of a 32-byte step, across two steps and in the last bytes judged a second time.
TEST(TextKind, EveryWayAgreesWithTheConverter) {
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
  std::vector<LineEndScan> scans;
  for (const LineEndScan scan : {LineEndScan::kScalar, LineEndScan::kSse2, LineEndScan::kAvx2}) {
    if (can_scan(scan)) scans.push_back(scan);
  }
  auto expected = [](const std::string& t) {
    if (!oracle(t)) return TextKind::kInvalid;
    for (const char c : t) {
      if (static_cast<unsigned char>(c) >= 0x80) return TextKind::kUtf8;
    }
    return TextKind::kAscii;
  };
  auto check = [&](const std::string& t) {
    const TextKind kind = expected(t);
    for (const LineEndScan scan : scans) {
      ASSERT_EQ(text_kind(t, scan), kind) << static_cast<int>(scan) << " " << test::escape(t);
      ASSERT_EQ(is_utf8_to_its_end(t, scan), kind != TextKind::kInvalid)
          << static_cast<int>(scan) << " " << test::escape(t);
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

// Entries of many records judged as one text, as the listing judges each batch of its page:
// the same answer as the records one by one, or no answer where only they can give it.
TEST(PageCharset, JoinedTextsAsTheRecordsOneByOne) {
  struct Case {
    const char* name;
    std::vector<test::Person> people;
    bool joined_tells;  // add_joined() answers for the records judged before
  };
  const test::Person ascii{"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", "2 FEB 1980"};
  const test::Person utf8{"I2", "S\xC3\xB8ren", "", "Kj\xC3\xA6r", "M", "", "3 MAR 1990"};
  const Case cases[] = {
      {"ASCII", {ascii, ascii}, true},
      {"UTF-8", {ascii, utf8, ascii}, true},
      {"three- and four-byte characters",
       {utf8, {"I3", "\xE2\x82\xAC", "\xF0\x9F\x8C\xB3", "B", "M", "", ""}},
       true},
      {"Latin-1", {utf8, {"I3", "S\xF8ren", "", "B", "M", "", ""}}, false},
      {"an overlong pair", {utf8, {"I3", "\xC0\xAF", "", "B", "M", "", ""}}, false},
      {"a character cut at the end of a name",
       {utf8, {"I3", "Kj\xC3", "", "B", "M", "", ""}},
       false},
      {"a character cut at the end of a date",
       {{"I3", "A", "", "B", "M", "", "1 \xE2\x82"}},
       false},
      {"Latin-1 after the identifier's blank, not shown",
       {utf8, {"I3 (adopt\xE9)", "A", "", "B", "M", "", ""}},
       true},
  };
  for (const Case& c : cases) {
    const std::string data = test::data_file(c.people);
    const RecordTable table = test::read(data).table;
    for (const bool utf8_before : {false, true}) {
      PageCharset one_by_one, joined;
      if (utf8_before) {
        // The answer already UTF-8, so that only the texts' validity is looked at.
        const std::string first_data = test::data_file({utf8});
        const RecordTable first = test::read(first_data).table;
        one_by_one.add(first.shown(1));
        joined.add(first.shown(1));
      }
      Writer entries;
      for (std::size_t n = 1; n <= table.num_of_entries(); ++n) {
        one_by_one.add(table.shown(n));
        put_listing_entry(entries, clean_shown(table.shown(n)));
      }
      const bool told = joined.add_joined(entries.str());
      // A text cut short counts as UTF-8 by the rule, so the answer stays the records' to give.
      EXPECT_EQ(told, c.joined_tells) << c.name << " " << utf8_before;
      if (told) {
        EXPECT_EQ(joined.is_utf8(), one_by_one.is_utf8()) << c.name << " " << utf8_before;
        EXPECT_EQ(joined.settled(), one_by_one.settled()) << c.name << " " << utf8_before;
      } else {
        EXPECT_EQ(joined.is_utf8(), utf8_before) << c.name << " takes nothing";
        EXPECT_FALSE(joined.settled()) << c.name << " takes nothing";
      }
    }
  }
}

// A data file of one record per entry, each text in the first name, and the table read from it.
struct CharsetCase {
  const char* name;
  std::vector<test::Person> people;
  bool declared;
};

TEST(PageTextIsUtf8, Tables) {
  const std::string cut = std::string(48, 'a') + "\xC3";  // 49 bytes: the read keeps them all
  const CharsetCase cases[] = {
      {"no records", {}, false},
      {"ASCII", {{"I1", "Anna", "Maria", "Berg", "F", "1 JAN 1900", ""}}, false},
      {"UTF-8 in a name",
       {{"I1", "Anna", "", "Berg", "F", "", ""},
        {"I2", "S\xC3\xB8ren", "", "Kj\xC3\xA6r", "M", "", ""}},
       true},
      {"UTF-8 in the identifier", {{"I\xC3\xB8", "A", "", "B", "M", "", ""}}, true},
      {"UTF-8 in a date", {{"I1", "A", "", "B", "M", "", "\xE2\x80\x93 1900"}}, true},
      {"UTF-8 cut at the end of a name", {{"I1", cut, "", "B", "M", "", ""}}, true},
      {"Latin-1", {{"I1", "S\xF8ren", "", "Kj\xE6r", "M", "", ""}}, false},
      {"UTF-8, then Latin-1 in a later record",
       {{"I1", "S\xC3\xB8ren", "", "B", "M", "", ""}, {"I2", "", "", "Kj\xE6r", "M", "", ""}},
       false},
      {"Latin-1 in the identifier after its first blank is not shown",
       {{"I1 (adopt\xE9)", "S\xC3\xB8ren", "", "B", "M", "", ""}},
       true},
      {"bytes beyond ASCII only where the identifier is cut",
       {{"I1 \xC3\xB8", "A", "", "B", "M", "", ""}},
       false},
      {"the sex is not shown text", {{"I1", "A", "", "B", "M\xE9", "", ""}}, false},
  };
  for (const CharsetCase& c : cases) {
    const std::string data = test::data_file(c.people);
    const RecordTable table = test::read(data).table;
    EXPECT_EQ(page_text_is_utf8(table), c.declared) << c.name;
  }

  // A Latin-1 byte in a field the page does not show leaves the page undeclared, and UTF-8 beside
  // it still declares it.
  for (const bool utf8_name : {false, true}) {
    auto fields =
        test::field_lines({"I1", utf8_name ? "S\xC3\xB8ren" : "Soren", "", "B", "M", "", ""});
    fields[static_cast<std::size_t>(KvrLine::kBirthPlace)] =
        "BP: K\xF8"
        "benhavn";
    const std::string data = test::block(fields) + "EOF\n";
    EXPECT_EQ(page_text_is_utf8(test::read(data).table), utf8_name) << utf8_name;
  }
}

// Random records, valid sequences, broken ones, blanks and zero bytes in every field and cut at
// the line limits: the table's judgement, made from the stored slots as they are read, against
// the rule applied to each record's cleaned texts.
TEST(PageTextIsUtf8, AgreesWithTheRuleOnTheCleanedText) {
  const std::string kValid[] = {"\xC3\xB8", "\xC5\x81", "\xE2\x82\xAC", "\xF0\x9F\x8C\xB3"};
  const std::string kOther[] = {" ",    "\0"s,          "\n",           "\x80",    "\xC3",
                                "\xF8", "\xED\xA0\x80", "\xE0\x80\x80", "\xC0\xAF"};
  const KvrLine kText[] = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                           KvrLine::kSurname, KvrLine::kBirthDate, KvrLine::kDeathDate};
  std::mt19937 rng(17);
  int declared = 0;
  for (int round = 0; round < 4000; ++round) {
    // Broken bytes in varying measure, so that many records are valid and many not.
    const std::uint32_t rare = 50u << (round % 4);
    std::string input;
    const std::size_t records = 1 + rng() % 3;
    for (std::size_t r = 0; r < records; ++r) {
      input += "REC\n";
      for (std::size_t f = 0; f < kKvrLineCount; ++f) {
        std::string line = std::string(kKvrLines[f].name.substr(0, 2)) + ": ";
        const std::size_t len = rng() % (kKvrLines[f].limit + 4);
        while (line.size() < len) {
          const auto pick = rng() % rare;
          line += pick == 0   ? kOther[rng() % std::size(kOther)]
                  : pick < 10 ? kValid[rng() % std::size(kValid)]
                              : std::string(1, "abcdefgh"[rng() % 8]);
        }
        input += line + "\n";
      }
      input += "END\n";
    }
    input += "EOF\n";
    const RecordTable table = test::read(input).table;
    bool beyond_ascii = false, all_utf8 = true;
    for (std::size_t n = 1; n <= table.num_of_entries(); ++n) {
      const CleanRecord r = clean_i_fields(table, n);
      for (const KvrLine f : kText) {
        const std::string text(r[f]);
        for (const char c : text) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
        all_utf8 &= is_utf8_to_its_end(text);
      }
    }
    declared += beyond_ascii && all_utf8;
    ASSERT_EQ(page_text_is_utf8(table), beyond_ascii && all_utf8) << "round " << round << "\n"
                                                                  << test::escape(input);
  }
  // Both outcomes come up often, so that both ways through the judgement are tried.
  EXPECT_GT(declared, 400);
  EXPECT_LT(declared, 3600);
}

// The quick look at each record's slots against the rule on its cleaned texts, with every way of
// comparing bytes this processor has: records of mostly valid two-byte text as the quick look
// takes them, broken in the ways it must notice (bytes beyond ASCII in the sex line and in the
// prefixes, first bytes of a sequence just before a text, sequences cut at a line's end, three-
// and four-byte characters, zero bytes, long lines, dates beyond ASCII).
TEST(QuickVerdict, NeverContradictsTheRule) {
  const std::string kTwo[] = {"\xC3\xB8", "\xC5\x81", "\xC4\x8D", "\xDF\xBF", "\xC2\x80"};
  const std::string kOdd[] = {"\xE2\x82\xAC",
                              "\xF0\x9F\x8C\xB3",
                              "\xC3",
                              "\xB8",
                              "\xF8",
                              "\xC0\xAF",
                              "\xC1\xBF",
                              "\xE0",
                              "\xFF",
                              "\0"s,
                              " ",
                              "\xED\xA0\x80"};
  const KvrLine kText[] = {KvrLine::kId,      KvrLine::kFirstName, KvrLine::kMiddleName,
                           KvrLine::kSurname, KvrLine::kBirthDate, KvrLine::kDeathDate};
  std::vector<LineEndScan> scans;
  for (const LineEndScan scan : {LineEndScan::kScalar, LineEndScan::kSse2, LineEndScan::kAvx2}) {
    if (can_scan(scan)) scans.push_back(scan);
  }
  std::mt19937 rng(29);
  int decided = 0, records = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string input;
    const std::size_t count = 1 + rng() % 4;
    for (std::size_t r = 0; r < count; ++r) {
      input += "REC\n";
      for (std::size_t f = 0; f < kKvrLineCount; ++f) {
        const bool shown = kKvrLines[f].shown;
        std::string line(kKvrLines[f].prefix);
        // Now and then a prefix beyond ASCII, or a sequence's first byte last in it.
        if (rng() % 40 == 0) line[rng() % 4] = kTwo[rng() % std::size(kTwo)][rng() % 2];
        if (rng() % 30 == 0) {
          line[3] = '\xC3';
          if (rng() % 2 == 0) line += '\xB8';  // a valid pair across the prefix's end
        }
        const std::size_t len = shown ? 4 + rng() % (rng() % 16 == 0 ? 60 : 14) : 20 + rng() % 40;
        // Dates are ASCII but now and then.
        const bool date = f == static_cast<std::size_t>(KvrLine::kBirthDate) ||
                          f == static_cast<std::size_t>(KvrLine::kDeathDate);
        const std::uint32_t rich = date && rng() % 10 != 0 ? 1 : 40;
        while (line.size() < len) {
          const auto pick = rng() % 400;
          line += pick == 0     ? kOdd[rng() % std::size(kOdd)]
                  : pick < rich ? kTwo[rng() % std::size(kTwo)]
                                : std::string(1, "abcdefgh"[rng() % 8]);
        }
        input += line + "\n";
      }
      input += "END\n";
    }
    input += "EOF\n";
    const RecordTable table = test::read(input).table;
    for (std::size_t n = 1; n <= table.num_of_entries(); ++n) {
      const CleanRecord r = clean_i_fields(table, n);
      bool beyond_ascii = false, all_utf8 = true;
      for (const KvrLine f : kText) {
        const std::string text(r[f]);
        for (const char c : text) beyond_ascii |= static_cast<unsigned char>(c) >= 0x80;
        all_utf8 &= is_utf8_to_its_end(text);
      }
      const StoredShown stored = table.shown(n);
      const QuickVerdict verdict = quick_verdict(stored, scans.front());
      for (const LineEndScan scan : scans) {
        ASSERT_EQ(quick_verdict(stored, scan), verdict) << static_cast<int>(scan);
      }
      const std::string where = "round " + std::to_string(round) + " record " + std::to_string(n) +
                                "\n" + test::escape(input);
      if (verdict == QuickVerdict::kAscii) {
        ASSERT_FALSE(beyond_ascii) << where;
      }
      if (verdict != QuickVerdict::kUnsure) {
        ASSERT_TRUE(all_utf8) << where;
      }
      decided += verdict != QuickVerdict::kUnsure;
      ++records;
    }
  }
  // Many records are left to the quick look, so that its judgement is what is tried.
  EXPECT_GT(decided, records / 3);
}

}  // namespace
}  // namespace genlist
