// The record table gives back each slot's bytes exactly, as a zero-filled fixed-width cell holds
// them after the reader's line read, whatever the lines were.
#include "genlist/record_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

TEST(RecordTable, SlotsReadAsZeroFilledCells) {
  auto fields = test::field_lines({"I1", "A\0b"s, "", "Berg\r", "F", "", ""});
  fields[7] = std::string(160, 'n');  // a birth note cut to 153 bytes
  const std::string input = test::block(fields) + "REC\nID: I2\nFN: Ole";
  RecordTable table = test::read(input).table;
  ASSERT_EQ(table.num_of_entries(), 2u);

  EXPECT_EQ(table.slot_bytes(KvrLine::kId, 1), "ID: I1\n" + std::string(92, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kFirstName, 1), "FN: A\0b\n"s + std::string(91, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kSurname, 1), "SN: Berg\r\n" + std::string(89, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kBirthNote, 1), std::string(153, 'n') + '\0');
  EXPECT_EQ(table.slot_bytes(KvrLine::kDeathDate, 1), "DD: \n" + std::string(94, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kSpouse, 1), "SP: \n" + std::string(94, '\0'));
  // A record cut short keeps what it has; the rest of its slots and slots past the last record
  // (and slot 0) are all zero.
  EXPECT_EQ(table.slot_bytes(KvrLine::kFirstName, 2), "FN: Ole" + std::string(92, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kMiddleName, 2), std::string(99, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kId, 3), std::string(99, '\0'));
  EXPECT_EQ(table.slot_bytes(KvrLine::kId, 0), std::string(99, '\0'));
}

TEST(RecordTable, ManyRecordsKeepTheirBytes) {
  // Lines of random bytes and lengths, cut lines among them, so that both the usual records and
  // those whose lines had to be cut are found again.
  std::mt19937 rng(7);
  const std::size_t count = 20000;
  std::vector<std::array<std::string, kKvrLineCount>> expected(count);
  std::string input;
  for (auto& rec : expected) {
    input += "REC\n";
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      const std::size_t limit = kKvrLines[f].limit;
      const std::size_t len = rng() % 50 == 0 ? limit + rng() % 40 : rng() % (limit - 1);
      std::string line;
      for (std::size_t i = 0; i < len; ++i) line += "ab \r\0F\xc3\xa5"[rng() % 8];
      input += line + "\n";
      rec[f] = line.size() <= limit - 2 ? line + "\n" : line.substr(0, limit - 1);
    }
    input += "END\n";
  }
  input += "EOF\n";
  RecordTable table = test::read(input).table;
  ASSERT_EQ(table.num_of_entries(), count);
  for (std::size_t n = 1; n <= count; ++n) {
    const StoredShown shown = table.shown(n);
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      ASSERT_EQ(test::escape(table.stored(static_cast<KvrLine>(f), n)),
                test::escape(expected[n - 1][f]))
          << "record " << n << " field " << kKvrLines[f].name;
      if (kKvrLines[f].shown) {
        ASSERT_EQ(test::escape(shown[static_cast<KvrLine>(f)]), test::escape(expected[n - 1][f]))
            << "shown slot of record " << n << " field " << kKvrLines[f].name;
      }
    }
  }
}

}  // namespace
}  // namespace genlist
