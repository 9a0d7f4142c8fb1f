// The data file's format as both programs hold it: what a file already written has, pinned.
#include "common/kvr_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace genlist {
namespace {

TEST(KvrFormat, EveryLineKeepsItsLayout) {
  struct Expect {
    std::string_view prefix;
    std::size_t limit, max_value;
    bool shown, identifier;
  };
  static constexpr Expect kExpected[kKvrLineCount] = {
      {"ID: ", 54, 48, true, true},     {"FN: ", 54, 48, true, false},
      {"MN: ", 54, 48, true, false},    {"SN: ", 54, 48, true, false},
      {"SX: ", 54, 48, true, false},    {"BD: ", 54, 48, true, false},
      {"BP: ", 94, 88, false, false},   {"BN: ", 154, 148, false, false},
      {"DD: ", 54, 48, true, false},    {"DP: ", 94, 88, false, false},
      {"DN: ", 154, 148, false, false}, {"UP: ", 94, 88, false, false},
      {"UN: ", 154, 148, false, false}, {"ED: ", 94, 88, false, false},
      {"OC: ", 94, 88, false, false},   {"RE: ", 94, 88, false, false},
      {"GN: ", 154, 148, false, false}, {"FA: ", 20, 14, false, true},
      {"MO: ", 20, 14, false, true},    {"SP: ", 20, 14, false, true},
  };
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    const KvrLineFormat& line = kKvrLines[f];
    const Expect& want = kExpected[f];
    SCOPED_TRACE(std::string(line.name));
    EXPECT_EQ(line.prefix, want.prefix);
    EXPECT_EQ(line.limit, want.limit);
    EXPECT_EQ(line.max_value, want.max_value);
    EXPECT_EQ(line.shown, want.shown);
    EXPECT_EQ(line.identifier, want.identifier);
    // A value of max_value bytes, its prefix, line feed and the read's zero fill the read.
    EXPECT_EQ(line.prefix.size() + line.max_value + 2, line.limit);
  }
  EXPECT_EQ(format(KvrLine::kFather).prefix, "FA: ");
  EXPECT_EQ(format(KvrLine::kNote).name, "general note");
}

TEST(KvrFormat, MarkLinesAndTheEndOfData) {
  EXPECT_EQ(kKvrMarkLimit, 9U);
  EXPECT_EQ(kKvrStart, "REC");
  EXPECT_EQ(kKvrEnd, "END");
  EXPECT_EQ(kKvrEndOfData, "EOF");
  // The reader tells the end of the data by one byte, which the start line never has there.
  ASSERT_LT(kKvrEndOfDataAt, kKvrEndOfData.size());
  EXPECT_EQ(kKvrEndOfData[kKvrEndOfDataAt], 'F');
  EXPECT_NE(kKvrStart[kKvrEndOfDataAt], kKvrEndOfData[kKvrEndOfDataAt]);
}

// What a record masked as living keeps, as both programs take it: the importer writes only
// these lines, and genlist shows such a record by its first name and surname alone.
TEST(KvrFormat, WhatAMaskedRecordKeeps) {
  EXPECT_EQ(kMaskedFirstName, "Living");
  EXPECT_TRUE(is_masked("Living"));
  EXPECT_FALSE(is_masked("Living "));
  EXPECT_FALSE(is_masked("living"));
  const KvrLine kept[] = {KvrLine::kId,     KvrLine::kSurname, KvrLine::kSex,
                          KvrLine::kFather, KvrLine::kMother,  KvrLine::kSpouse};
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    const auto line = static_cast<KvrLine>(f);
    const bool expected = std::find(std::begin(kept), std::end(kept), line) != std::end(kept);
    EXPECT_EQ(kept_when_masked(line), expected) << kKvrLines[f].name;
  }
}

}  // namespace
}  // namespace genlist
