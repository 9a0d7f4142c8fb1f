// Listing output: the field clean-up and the HTML listing writer.
#include "listing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace genlist {

namespace {

constexpr std::size_t kPrefix = 4;

// A slot's bytes past its stored ones are zero. Every pass maps a zero byte to a zero byte, and
// the four-place move brings zero bytes in from behind the stored ones, so working on the stored
// bytes gives exactly what the passes give over the whole cell; the four bytes the move leaves
// at the end are zero and need not be kept.
// The passes over one slot's stored bytes, written to `out`; returns the new size. The bytes
// past them may be read when `padded` and written (up to the table's slack) always.
std::size_t clean_slot(Field f, const char* data, std::size_t size, bool padded, char* out) {
  if (size <= kPrefix) return 0;
  const bool line_feed_pass = f != Field::sex;
  const bool blank_pass = f == Field::idnum;
#if defined(__SSE2__)
  if (size <= kPrefix + 48 && padded) {
    // Three 16-byte steps cover the longest shown line; each step is read before it is written,
    // so `out` may be `data` itself.
    const __m128i lf = _mm_set1_epi8(line_feed_pass ? '\n' : '\0');
    const __m128i blank = _mm_set1_epi8(blank_pass ? ' ' : '\0');
    for (std::size_t i = 0; i < 48; i += 16) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + kPrefix + i));
      const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, blank));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_andnot_si128(hit, c));
    }
    return size - kPrefix;
  }
#endif
  for (std::size_t p = kPrefix; p < size; ++p) {
    char c = data[p];
    if ((line_feed_pass && c == '\n') || (blank_pass && c == ' ')) c = '\0';
    out[p - kPrefix] = c;
  }
  return size - kPrefix;
}

}  // namespace

// A slot's bytes past its stored ones are zero. Every pass maps a zero byte to a zero byte, and
// the four-place move brings zero bytes in from behind the stored ones, so working on the stored
// bytes gives exactly what the passes give over the whole cell; the four bytes the move leaves
// at the end are zero and need not be kept.
void clean_i_fields(RecordTable& table, std::size_t n) {
  if (n >= 1 && n <= table.num_of_entries()) table.rewrite_shown(n, clean_slot);
}

void write_i_data(RecordTable& table, Writer& page) {
  page.put(
      "<html>\n"
      "<body bgcolor=#FFFFFF>\n"
      "<title>Genealogy Listing</title>\n");
  const std::size_t count = table.num_of_entries();
  RecordTable::ShownBuffer buffer;
  for (std::size_t n = 1; n <= count; ++n) {
    table.prefetch_shown(n + 32);
    clean_i_fields(table, n);
    const RecordTable::Shown r = table.shown_fields(n, buffer);
    // Seven pieces of at most 49 bytes each (read with 64) and the fixed text around them.
    char* out = page.reserve(1024);
    out = Writer::copy(out, "Individual: ");
    out = Writer::copy_text(out, r[Field::idnum], true);
    out = Writer::copy(out, " <br />\n");
    const std::string_view sex = r[Field::sex];
    if (!sex.empty() && sex[0] == 'F') {
      out = Writer::copy(out, "<img src='female.gif' /> ");
    } else if (!sex.empty() && sex[0] == 'M') {
      out = Writer::copy(out, "<img src='male.gif' /> ");
    }
    out = Writer::copy_text(out, r[Field::firstname], true);
    *out++ = ' ';
    out = Writer::copy_text(out, r[Field::middlename], true);
    *out++ = ' ';
    out = Writer::copy_text(out, r[Field::surname], true);
    out = Writer::copy(out, " (");
    out = Writer::copy_text(out, r[Field::birth_date], true);
    out = Writer::copy(out, " - ");
    out = Writer::copy_text(out, r[Field::death_date], true);
    out = Writer::copy(out, ")<br />\n<br />\n");
    page.commit(out);
  }
  page.put("</body></html>");
}

namespace {

struct PathParts {
  std::string dir;
  std::string base;
};

PathParts split_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Follows a chain of symbolic links that ends in a name that does not exist yet, so the new page
// is created where the link points and the link stays.
std::string follow_dangling_links(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char target[PATH_MAX];
    ssize_t size = ::readlink(path.c_str(), target, sizeof target - 1);
    if (size < 0) break;
    std::string next(target, static_cast<std::size_t>(size));
    if (next.empty() || next[0] != '/') next = split_path(path).dir.append("/").append(next);
    path = next;
  }
  return path;
}

bool write_to_fd(int fd, RecordTable& table, int& err) {
  Writer out(fd);
  write_i_data(table, out);
  if (!out.flush()) {
    err = out.error();
    return false;
  }
  return true;
}

}  // namespace

bool write_page_file(const std::string& name, RecordTable& table, Diagnostics& diag) {
  auto fail = [&](int err) {
    diag.error("cannot write " + (name.empty() ? std::string("''") : name) + ": " +
               std::strerror(err));
    return false;
  };
  if (name.empty()) return fail(ENOENT);

  struct stat st {};
  const bool exists = ::stat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return fail(errno);
  if (exists && S_ISDIR(st.st_mode)) return fail(EISDIR);

  int err = 0;
  struct stat out {};
  if (exists && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev &&
      out.st_ino == st.st_ino) {
    // The page is the program's own standard output (say /dev/stdout sent to a file): go on
    // where the console report ended instead of starting the file over.
    return write_to_fd(STDOUT_FILENO, table, err) ? true : fail(err);
  }

  if (exists && !S_ISREG(st.st_mode)) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    bool ok = write_to_fd(fd, table, err);
    if (::close(fd) != 0 && ok) {
      ok = false;
      err = errno;
    }
    return ok ? true : fail(err);
  }

  std::string target;
  if (exists) {
    char* real = ::realpath(name.c_str(), nullptr);
    if (real == nullptr) return fail(errno);
    target = real;
    std::free(real);
  } else {
    target = follow_dangling_links(name);
  }
  PathParts parts = split_path(target);
  std::string temp = parts.dir + "/." + parts.base + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno);

  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = true;
  if (::fchmod(fd, mode) != 0) {
    ok = false;
    err = errno;
  }
  if (ok) ok = write_to_fd(fd, table, err);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(err);
  }
  return true;
}

}  // namespace genlist
