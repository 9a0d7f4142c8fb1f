// The tags' table: each tag found in any case and no other, the first pass's quick look never
// passing over a link or a restriction, and each tag doing what the table says in both passes.
#include "import/gedcom_tags.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "common/writer.h"
#include "import/import_gedcom.h"

namespace genlist::import {
namespace {

// `tag` with its capitals in lower case.
std::string lowered(std::string_view tag) {
  std::string lower(tag);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The code of a line's tag as the importer reads it: the tag as the file writes it.
std::uint64_t code_of(std::string_view tag) {
  GedcomLine l;
  const std::string line = "1 " + std::string(tag) + " x";
  EXPECT_EQ(read_line(line, l, false), LineKind::kLine) << tag;
  return l.code;
}

TEST(GedcomTags, EachTagIsFoundInAnyCaseAndNoOther) {
  for (const TagEntry& e : kTags) {
    for (const std::string& written : {std::string(e.tag), lowered(e.tag)}) {
      const TagMeaning& m = tag_meaning(code_of(written));
      EXPECT_EQ(m.code, code_of(e.tag)) << written;
      EXPECT_EQ(m.fact, e.meaning.fact) << written;
      EXPECT_EQ(m.part, e.meaning.part) << written;
      EXPECT_EQ(m.record, e.meaning.record) << written;
    }
  }
  // Tags one byte away from each of the table's, or one byte longer, or longer than a code
  // keeps; none of them the table's own.
  auto in_table = [](std::string_view tag) {
    for (const TagEntry& e : kTags) {
      if (e.tag == tag) return true;
    }
    return false;
  };
  for (const TagEntry& e : kTags) {
    std::string changed(e.tag);
    changed.back() = changed.back() == '9' ? '8' : '9';
    for (const std::string& other : {changed, std::string(e.tag) + "S", std::string(e.tag) + "XXXX",
                                     "_" + std::string(e.tag), std::string(e.tag.substr(1))}) {
      if (other.empty() || in_table(other)) continue;
      EXPECT_EQ(tag_meaning(code_of(other)).code, 0u) << other;
    }
  }
}

// Passed over by the first pass without the events, a level-1 line must be no link and no
// restriction; the usual tags of an individual are passed over.
TEST(GedcomTags, TheQuickLookNeverPassesOverALinkOrARestriction) {
  const std::string bytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgmnrsw_019";
  std::mt19937 rng(11);
  std::vector<std::string> tags;
  for (const TagEntry& e : kTags) tags.emplace_back(e.tag);
  for (int k = 0; k < 20000; ++k) {
    std::string tag(1 + rng() % 9, 'A');
    for (char& c : tag) c = bytes[rng() % bytes.size()];
    tags.push_back(tag);
  }
  for (const std::string& tag : tags) {
    const TagMeaning& m = tag_meaning(code_of(tag));
    if (m.link != Link::kNoLink || m.restricts) {
      EXPECT_TRUE(may_link_or_restrict(tag[0], tag.size())) << tag;
      const std::string lower = lowered(tag);
      EXPECT_TRUE(may_link_or_restrict(lower[0], lower.size())) << lower;
    }
  }
  for (const std::string_view usual :
       {"NAME", "SEX", "BIRT", "DEAT", "BURI", "OCCU", "NOTE", "EDUC", "CHR", "SOUR", "OBJE"}) {
    EXPECT_FALSE(may_link_or_restrict(usual[0], usual.size())) << usual;
  }
}

// The first block of `records` (after "0 @I1@ INDI" between a header and a trailer), its
// non-empty lines but the identifier as "BD=1900|BP=Ribe", and " masked" when --private masks
// it.
std::string first_block(std::string_view records, bool privacy) {
  const std::string ged = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n" + std::string(records) + "0 TRLR\n";
  Writer out;
  std::string messages;
  Diagnostics diag("genlist-import", &messages);
  ImportOptions options;
  if (privacy) options.privacy = PrivacyRule{110, 2026};
  (void)import_gedcom(ged, "t.ged", out, diag, options);
  const std::string& kvr = out.str();
  std::string block;
  std::size_t pos = kvr.find('\n') + 1;  // past REC
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    const std::size_t nl = kvr.find('\n', pos);
    const std::string_view line = std::string_view(kvr).substr(pos, nl - pos);
    pos = nl + 1;
    if (f == 0 || line.size() == 4) continue;
    if (line == "FN: Living") return block + " masked";
    if (!block.empty()) block += '|';
    block += std::string(line.substr(0, 2)) + "=" + std::string(line.substr(4));
  }
  return block;
}

// Each tag through both passes: the lines of the block it fills (the second pass), and whether
// --private shows the individual, by the events and links the first pass read. A tag added to
// the table gets a row here.
TEST(GedcomTags, EachTagFillsItsLinesAndWeighsWithThePrivacyRule) {
  struct Case {
    std::string_view tags, records, block;
    bool shown;
  };
  static const Case kCases[] = {
      {"NAME", "1 NAME Ann Mary /Lee/\n1 NAME Anna /Leigh/\n", "FN=Ann|MN=Mary|SN=Lee", false},
      {"GIVN, SURN", "1 NAME\n2 GIVN Ann\n2 SURN Lee\n", "FN=Ann|SN=Lee", false},
      {"SEX", "1 SEX F\n", "SX=F", false},
      {"BIRT, DATE, PLAC, NOTE", "1 BIRT\n2 DATE 1900\n2 PLAC Ribe\n2 NOTE at home\n",
       "BD=1900|BP=Ribe|BN=at home", true},
      {"BIRT of late", "1 BIRT\n2 DATE 2000\n", "BD=2000", false},
      {"BIRT, every date weighed", "1 BIRT\n2 DATE 1900\n1 BIRT\n2 DATE 2000\n", "BD=1900", false},
      {"CHR", "1 CHR\n2 DATE 1900\n2 PLAC Ribe\n", "", true},
      {"BAPM", "1 BAPM\n2 DATE 1900\n", "", true},
      {"DEAT", "1 DEAT\n2 DATE 1990\n2 PLAC Oslo\n2 NOTE asleep\n", "DD=1990|DP=Oslo|DN=asleep",
       true},
      {"DEAT that did not happen", "1 DEAT N\n", "", false},
      {"BURI", "1 BURI\n2 DATE 1990\n2 PLAC Oslo\n2 NOTE by the sea\n", "UP=Oslo|UN=by the sea",
       true},
      {"CREM", "1 CREM\n2 PLAC Oslo\n", "", true},
      {"EDUC, OCCU, RELI", "1 EDUC Latin\n1 OCCU Smith\n1 RELI Quaker\n",
       "ED=Latin|OC=Smith|RE=Quaker", false},
      {"NOTE, CONC, CONT", "1 NOTE a\n2 CONC b\n2 CONT c\n", "GN=ab c", false},
      {"SNOTE", "1 SNOTE @N1@\n0 @N1@ SNOTE shared\n", "GN=shared", false},
      {"SNOTE below an event without a NOTE", "1 DEAT\n2 SNOTE x\n1 BURI\n2 SNOTE y\n2 NOTE z\n",
       "DN=x|UN=z", true},
      {"RESN", "1 DEAT\n1 RESN confidential\n", "", false},
      {"FAMC, HUSB, WIFE",
       "1 FAMC @F1@\n0 @I2@ INDI\n1 BIRT\n2 DATE 1880\n0 @I3@ INDI\n"
       "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I3@\n",
       "FA=I2|MO=I3", true},
      {"FAMS",
       "1 FAMS @F1@\n0 @I2@ INDI\n1 DEAT\n2 DATE 1890\n0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n",
       "SP=I2", true},
  };
  for (const Case& c : kCases) {
    const std::string block(c.block);
    EXPECT_EQ(first_block(c.records, false), block) << c.tags;
    EXPECT_EQ(first_block(c.records, true), c.shown ? block : " masked") << c.tags;
  }
}

}  // namespace
}  // namespace genlist::import
