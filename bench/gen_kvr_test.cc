// Tests of the data file generator through the real binary: the bytes for a seed are pinned, so
// that the benchmark figures of different builds and commits are taken on the same data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/test_util.h"

namespace {

namespace test = genlist::test;

// FNV-1a, enough to tell whether two files of generated data are the same.
std::uint64_t fingerprint(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return h;
}

test::Outcome generate(const test::TempDir& dir, const std::string& args) {
  return test::run_shell(dir.path(), std::string(GEN_KVR_BINARY) + " " + args);
}

// A draw whose order a compiler chooses, or any change to the order of the draws, shows here.
TEST(GenKvr, TheBytesForASeedArePinned) {
  const test::TempDir dir;
  const test::Outcome small = generate(dir, "2 1");
  EXPECT_EQ(small.status, 0);
  EXPECT_EQ(small.err, "");
  EXPECT_EQ(small.out,
            "REC\n"
            "ID: I1\n"
            "FN: José\n"
            "MN: Anders\n"
            "SN: Kowalczyk\n"
            "SX: M\n"
            "BD: 3 OCT 1790\n"
            "BP: Reykjavík, Gullbringusýsla, Ísland\n"
            "BN: registro church war Sankt America aunt el parish family of baptised farm Sankt "
            "księgi America were wg record Sankt America\n"
            "DD: 24 MAR 1812\n"
            "DP: Minneapolis, Hennepin County, Minnesota, USA\n"
            "DN: dam\n"
            "UP: Trondheim, Sør-Trøndelag, Norge\n"
            "UN: según to aunt church America date damaged named in uncle America parish Nikolaj "
            "named witnesses uncertain family née Gård witnesses parish\n"
            "ED: Folkeskole og realeksamen\n"
            "OC: Skibstømrer\n"
            "RE: Evangelisk-luthersk\n"
            "GN: \n"
            "FA: \n"
            "MO: \n"
            "SP: \n"
            "END\n"
            "REC\n"
            "ID: I2\n"
            "FN: Begoña\n"
            "MN: Ágnes\n"
            "SN: Åkesson\n"
            "SX: F\n"
            "BD: 7 FEB 1773\n"
            "BP: Lille, Nord, Hauts-de-France, France\n"
            "BN: \n"
            "DD: 2 SEP 1840\n"
            "DP: Porto, Distrito do Porto, Portugal\n"
            "DN: \n"
            "UP: Brno, Jihomoravský kraj, Česko\n"
            "UN: \n"
            "ED: Folkeskole og realeksamen\n"
            "OC: Skibstømrer\n"
            "RE: Evangelisk-luthersk\n"
            "GN: \n"
            "FA: \n"
            "MO: \n"
            "SP: \n"
            "END\n"
            "EOF\n");
  // A larger file takes every path: relatives, both religions, notes cut at their length.
  const test::Outcome large = generate(dir, "2000");
  EXPECT_EQ(large.status, 0);
  EXPECT_EQ(large.out.size(), 648086u);
  EXPECT_EQ(fingerprint(large.out), 0x915338216aa00694ULL);
}

}  // namespace
