// The page's file and the page in memory, each able to mend a page once it is whole.
#include "genlist/page_sink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "genlist/page_lead.h"
#include "genlist/reader.h"

namespace genlist {

namespace {

// A page in its temporary file, which can be gone back to; -1 for a page written directly.
class FileOutput : public PageOutput {
 public:
  FileOutput(Writer& out, int fd, const std::string& name, Diagnostics& diag)
      : PageOutput(out), fd_(fd), name_(name), diag_(diag) {}
  bool mendable() const override { return fd_ >= 0; }
  bool mend(std::size_t at, std::size_t size, std::string_view bytes) override {
    // A write that failed is reported once the page is given back.
    if (!writer().flush()) return true;
    const int err = splice_file(fd_, at, size, bytes);
    if (err == 0) return true;
    diag_.error("cannot write " + name_ + ": " + std::strerror(err));
    return false;
  }

 private:
  int fd_;
  const std::string& name_;
  Diagnostics& diag_;
};

class MemoryOutput : public PageOutput {
 public:
  MemoryOutput(Writer& out, SiteInMemory& site) : PageOutput(out), site_(site) {}
  bool mendable() const override { return true; }
  bool mend(std::size_t at, std::size_t size, std::string_view bytes) override {
    writer().splice(at, size, bytes);
    return true;
  }
  SiteOutput* files() override { return &site_; }

 private:
  SiteInMemory& site_;
};

// Reads or writes all `n` bytes at `offset`; 0 or the errno.
int read_at(int fd, char* to, std::size_t n, std::size_t offset) {
  for (std::size_t got = 0; got < n;) {
    const ssize_t r = ::pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return r < 0 ? errno : EIO;
    got += static_cast<std::size_t>(r);
  }
  return 0;
}

int write_at(int fd, const char* from, std::size_t n, std::size_t offset) {
  for (std::size_t put = 0; put < n;) {
    const ssize_t w = ::pwrite(fd, from + put, n - put, static_cast<off_t>(offset + put));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return w < 0 ? errno : EIO;
    put += static_cast<std::size_t>(w);
  }
  return 0;
}

}  // namespace

int splice_file(int fd, std::size_t at, std::size_t size, std::string_view bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const auto end = static_cast<std::size_t>(st.st_size);
  if (at + size > end) return EIO;
  std::vector<char> buffer(std::size_t{1} << 20);
  const std::size_t step = buffer.size();
  // Each piece is read whole before any of it is written: the two places overlap.
  auto move = [&](std::size_t from, std::size_t to, std::size_t n) {
    const int err = read_at(fd, buffer.data(), n, from);
    return err != 0 ? err : write_at(fd, buffer.data(), n, to);
  };
  const std::size_t tail = at + size;  // where the bytes that move begin
  if (bytes.size() > size) {
    // From the end backwards, so that no byte is overwritten before it has moved.
    const std::size_t shift = bytes.size() - size;
    for (std::size_t stop = end; stop > tail;) {
      const std::size_t n = stop - tail < step ? stop - tail : step;
      stop -= n;
      if (const int err = move(stop, stop + shift, n); err != 0) return err;
    }
    return write_at(fd, bytes.data(), bytes.size(), at);
  }
  const std::size_t shift = size - bytes.size();
  if (shift > 0) {
    for (std::size_t from = tail; from < end;) {
      const std::size_t n = end - from < step ? end - from : step;
      if (const int err = move(from, from - shift, n); err != 0) return err;
      from += n;
    }
  }
  if (const int err = write_at(fd, bytes.data(), bytes.size(), at); err != 0) return err;
  return shift > 0 && ::ftruncate(fd, static_cast<off_t>(end - shift)) != 0 ? errno : 0;
}

bool PageFile::begin(const DataSource& data, Diagnostics& diag) {
  const std::string input(kInputName);
  options_.keep = data.opened();
  options_.keep_path = input;
  options_.keep_message = "will not write the page over its data file " + input;
  options_.may_replace = looks_like_page;
  options_.refuse_message = "will not replace " + name_ +
                            ": it is not an HTML page (remove it first, or name another page)";
  options_.still_valid = [&data, &diag] { return data.unchanged(diag); };
  const FileReplacement::Way way = replacement_.begin(name_, diag, options_);
  if (way == FileReplacement::Way::kFailed) return false;
  // A temporary file that could not take the old page's owner and mode: finish() says so.
  if (way == FileReplacement::Way::kTemporary && !replacement_.temporary_ready()) {
    replacement_.finish([](Writer&) { return true; }, diag);
    return false;
  }
  return true;
}

bool PageFile::finish(const WritePage& write, Diagnostics& diag) {
  return replacement_.finish(
      [&](Writer& out) {
        FileOutput page(out, replacement_.temporary_fd(), name_, diag);
        return write(page);
      },
      diag);
}

bool PageInMemory::finish(const WritePage& write, Diagnostics&) {
  Writer out;
  MemoryOutput output(out, site_);
  const bool written = write(output);
  page_ = out.str();
  return written;
}

}  // namespace genlist
