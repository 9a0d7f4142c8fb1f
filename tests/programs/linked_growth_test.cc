// genlist --linked through the real programs on files made to cost more than their size: the
// time on identifiers that collide in the standard library's string hash must grow as the file
// does, and the memory the entry of a father of very many children takes as that entry does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "hostile_ged.h"
#include "support/test_util.h"

namespace genlist {
namespace {

using test::Outcome;
using test::TempDir;

// Processor time, user and system, of one `genlist -q --linked p.html` in `dir`, in seconds,
// which other work on a busy machine does not inflate as it does the wall clock.
double seconds_of_linked(const TempDir& dir) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid =
      test::spawn(dir.path(), {GENLIST_BINARY, "-q", "--linked", "p.html"}, null, null);
  ::close(null);
  int status = 0;
  struct rusage usage {};
  EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.path();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST(LinkedGrowth, TimeOnCollidingIdentifiersGrowsAsTheFile) {
  // A size at which the square work took seconds at 4n (every identifier's insert walking
  // one run of slots) and the linear work takes tenths at most, sanitizers included.
  constexpr std::size_t kN = 16000;
  double best[2] = {1e9, 1e9};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t n = kN << (2 * k);
    TempDir dir;
    test::write_file(dir / "x.ged", hostile_ged::colliding_people(n));
    const Outcome imported = test::run_shell(dir.path(), "'" GENLIST_IMPORT_BINARY "' x.ged");
    ASSERT_EQ(imported.status, 0) << imported.err;
    for (int run = 0; run < 3; ++run) best[k] = std::min(best[k], seconds_of_linked(dir));
    // The last person's identifier is their anchor: indexed, and found the first of its kind.
    const std::string last = hostile_ged::colliding_ids(n).back();
    EXPECT_NE(test::read_file(dir / "p.html").find("<p id=\"" + last + "\">"), std::string::npos)
        << n;
  }
  // Linear growth is 4 times; the slack covers a busy machine, not a square (16 times).
  EXPECT_LE(best[1], 8 * best[0] + 0.25)
      << best[0] << " s for n = " << kN << ", " << best[1] << " s for 4n";
}

// `count` people, each after the first the child of record `father_of(k)`.
std::string family_file(std::size_t count, std::size_t (*father_of)(std::size_t)) {
  std::string out;
  for (std::size_t k = 1; k <= count; ++k) {
    std::array<std::string, kKvrLineCount> lines =
        test::field_lines({"I" + std::to_string(k), "Ann", "", "Berg", "F", "", ""});
    if (k > 1)
      lines[static_cast<std::size_t>(KvrLine::kFather)] += "I" + std::to_string(father_of(k));
    out += test::block(lines);
  }
  return out + "EOF\n";
}

// Whether genlist --linked succeeds in `dir` within `mb` megabytes of address space.
bool linked_within(const TempDir& dir, std::size_t mb) {
  const Outcome o = test::run_shell(
      dir.path(), "ulimit -v " + std::to_string(mb * 1024) + "; \"$GENLIST\" -q --linked p.html");
  return o.status == 0;
}

// The fewest megabytes of address space, to `step`, that genlist --linked succeeds within.
std::size_t least_megabytes(const TempDir& dir, std::size_t step) {
  std::size_t high = 256;
  while (!linked_within(dir, high)) {
    high *= 2;
    if (high > (std::size_t{1} << 16)) {
      ADD_FAILURE() << "genlist --linked fails within 64 GB";
      return high;
    }
  }
  std::size_t low = 0;  // known to fail, or below any run
  while (high - low > step) {
    const std::size_t mid = (low + high) / 2;
    (linked_within(dir, mid) ? high : low) = mid;
  }
  return high;
}

TEST(LinkedGrowth, MemoryOfALargeFamilysEntryGrowsAsWhatItWrites) {
  if (test::kSanitized) GTEST_SKIP() << "memory limits do not apply under AddressSanitizer";
  // A father of 99,999 children, whose entry writes about 3 MB of links, against a file of as
  // many people with two children each. Each child was given the room of the longest link there
  // could be, 446 bytes: 45 MB for the one entry.
  constexpr std::size_t kPeople = 100000;
  TempDir ordinary, father;
  test::write_file(ordinary / "idata.kvr",
                   family_file(kPeople, [](std::size_t k) { return k / 2; }));
  test::write_file(father / "idata.kvr",
                   family_file(kPeople, [](std::size_t) { return std::size_t{1}; }));
  const std::size_t least = least_megabytes(ordinary, 4);
  // Each of the father's children links to as many siblings as an entry shows, which the
  // ordinary file's do not have: the room of that text, which the page holds, is allowed besides.
  ASSERT_TRUE(linked_within(father, 4096));
  const std::string page = test::read_file(father / "p.html");
  const std::size_t more =
      page.size() - std::min(page.size(), test::read_file(ordinary / "p.html").size());
  EXPECT_TRUE(linked_within(father, least + 16 + (more >> 20)))
      << "the ordinary file's page is written within " << least << " MB";
  // The whole entry was written: the father's children up to the last.
  EXPECT_NE(page.find(", <a href=\"#I" + std::to_string(kPeople) + "\">Ann Berg</a>\n</p>"),
            std::string::npos);
}

// `n` people: the father lines of the fourth to the middle go round in one cycle; the first is a
// partner in a family with each of a quarter of them; the second and third have a family of the
// second half, whose parents only the section names, which names its husband again as a child.
std::string section_shapes(std::size_t n) {
  std::string out;
  for (std::size_t k = 1; k <= n; ++k) {
    std::array<std::string, kKvrLineCount> lines =
        test::field_lines({"I" + std::to_string(k), "Ann", "", "Berg", "F", "", ""});
    if (k >= 4 && k <= n / 2) {
      lines[static_cast<std::size_t>(KvrLine::kFather)] +=
          "I" + std::to_string(k == n / 2 ? 4 : k + 1);
    }
    out += test::block(lines);
  }
  out += "EOF\n";
  for (std::size_t k = 2; k <= n / 4; ++k) {
    out += "FAM\nHU: I1\nWI: I" + std::to_string(k) + "\nMD: 1850\nEND\n";
  }
  out += "FAM\nHU: I2\nWI: I3\nCH: I2\n";
  for (std::size_t k = n / 2 + 1; k <= n; ++k) out += "CH: I" + std::to_string(k) + "\n";
  return out + "END\nPER\nID: I1\nNI: Bo\nEND\n";
}

TEST(LinkedGrowth, TimeOnTheSectionsShapesGrowsAsTheFile) {
  // A person in many families, a family of almost everyone, a person named twice in one family
  // and a cycle of parents: a link to every sibling, or a look at every family of a partner for
  // each entry, would be a square.
  constexpr std::size_t kN = 8000;
  double best[2] = {1e9, 1e9};
  for (std::size_t k = 0; k < 2; ++k) {
    const std::size_t n = kN << (2 * k);
    TempDir dir;
    test::write_file(dir / "idata.kvr", section_shapes(n));
    for (int run = 0; run < 3; ++run) best[k] = std::min(best[k], seconds_of_linked(dir));
    const std::string page = test::read_file(dir / "p.html");
    EXPECT_NE(page.find("<a href=\"#I" + std::to_string(n / 4) + "\">Ann Berg</a>, married 1850"),
              std::string::npos)
        << n;
    EXPECT_NE(page.find("and more: see the children of"), std::string::npos) << n;
  }
  // Linear growth is 4 times; the slack covers a busy machine, not a square (16 times).
  EXPECT_LE(best[1], 8 * best[0] + 0.25)
      << best[0] << " s for n = " << kN << ", " << best[1] << " s for 4n";
}

}  // namespace
}  // namespace genlist
