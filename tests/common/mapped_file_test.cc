// A file whole in memory: mapped files, empty files, pipes longer than one read, failures by
// errno, and pages handed back that still read the same.
#include "common/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "support/test_util.h"

namespace genlist {
namespace {

// Opens and loads `path`; the errno of whichever step failed.
int open_and_load(MappedFile& file, const std::string& path, MappedFile::Access access) {
  const int err = file.open(path.c_str());
  return err != 0 ? err : file.load(access);
}

TEST(MappedFile, ReadsWholeFiles) {
  test::TempDir dir;
  std::string big;
  for (int i = 0; big.size() < 3 * 65536 + 17; ++i)
    big += "1 NOTE line " + std::to_string(i) + "\n";
  test::write_file(dir / "big", big);
  test::write_file(dir / "empty", "");

  for (const auto access : {MappedFile::Access::kAll, MappedFile::Access::kOnce}) {
    MappedFile in;
    ASSERT_EQ(open_and_load(in, dir / "big", access), 0);
    EXPECT_EQ(in.opened().st_size, static_cast<off_t>(big.size()));
    EXPECT_EQ(in.bytes(), big);
    in.release(big.size() / 2);
    in.release(big.size() / 4);  // less than before: nothing more to give back
    in.release(big.size() + 4096);
    EXPECT_EQ(in.bytes(), big) << "released pages must read back the same";
    in.close();
    EXPECT_TRUE(in.bytes().empty());

    ASSERT_EQ(open_and_load(in, dir / "empty", access), 0);
    EXPECT_TRUE(in.bytes().empty());
  }
}

TEST(MappedFile, ReadsPipesWhole) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // More than one read's worth, so the buffer grows.
  std::string text;
  while (text.size() < (std::size_t{5} << 19))
    text += "0 HEAD\n1 NOTE " + std::to_string(text.size()) + "\n";
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
  });
  MappedFile in;
  EXPECT_EQ(open_and_load(in, "/proc/self/fd/" + std::to_string(fds[0]), MappedFile::Access::kAll),
            0);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(in.bytes().size(), text.size());
  EXPECT_TRUE(in.bytes() == text);
}

TEST(MappedFile, FailuresGiveTheirErrno) {
  test::TempDir dir;
  MappedFile in;
  EXPECT_EQ(in.open((dir / "missing").c_str()), ENOENT);
  EXPECT_EQ(in.open(dir.path().c_str()), EISDIR);
  EXPECT_TRUE(in.bytes().empty());
}

}  // namespace
}  // namespace genlist
