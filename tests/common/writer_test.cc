// The buffered writer: bytes arrive whole and in order, in memory and through a descriptor, and a
// failed write is remembered rather than lost.
#include "common/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/test_util.h"

namespace genlist {
namespace {

using namespace std::string_literals;

// Pieces around the buffer's size, so that every path of put() (into the buffer, through a
// drain, straight past it) and reserve()/commit() mix in one stream.
std::string write_mixed(Writer& out) {
  std::string expected;
  const std::string big(300000, 'b');
  const std::string pieces[] = {"a\0z"s, big, std::string(8191, 'c'), "", std::string(8193, 'd')};
  for (int round = 0; round < 3; ++round) {
    for (const std::string& p : pieces) {
      out.put(p);
      expected += p;
    }
    out.put('\n');
    out.put_number(-9223372036854775807LL - 1);
    expected += "\n-9223372036854775808";
    char* at = out.reserve(Writer::kMaxReserve);
    for (std::size_t i = 0; i < 1000; ++i) *at++ = static_cast<char>('0' + i % 10);
    out.commit(at);
    for (std::size_t i = 0; i < 1000; ++i) expected += static_cast<char>('0' + i % 10);
  }
  return expected;
}

TEST(Writer, InMemoryKeepsEveryByteInOrder) {
  Writer out;
  const std::string expected = write_mixed(out);
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(out.str(), expected);
}

TEST(Writer, ThroughADescriptor) {
  test::TempDir dir;
  const std::string path = dir / "out";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    Writer out(fd);
    expected = write_mixed(out);
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(out.error(), 0);
  }
  ::close(fd);
  EXPECT_EQ(test::read_file(path), expected);
}

// A page in memory is mended once it is whole: bytes put in, taken out or replaced near its
// start, whatever is still in the staging buffer.
TEST(Writer, SplicedInMemory) {
  Writer out;
  out.put("<html>\n");
  out.put(std::string(20000, 'x'));
  out.put("end");
  out.splice(7, 0, "<meta>\n");
  EXPECT_EQ(out.str(), "<html>\n<meta>\n" + std::string(20000, 'x') + "end");
  out.splice(7, 7, "");
  out.put("!");
  EXPECT_EQ(out.str(), "<html>\n" + std::string(20000, 'x') + "end!");
}

TEST(Writer, FailedWriteIsRemembered) {
  const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  Writer out(fd);
  out.put(std::string(1 << 20, 'x'));  // past the buffer: written at once, and fails
  out.put("more");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

}  // namespace
}  // namespace genlist
