// Helpers shared by the tests: data file builders, readable dumps, file modes and running the real
// binary, as an unprivileged user where a test needs one.
#include "support/test_util.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/writer.h"
#include "genlist/reader.h"

namespace genlist::test {

std::array<std::string, kKvrLineCount> field_lines(const Person& p) {
  const std::array<std::string_view, kKvrLineCount> values{
      p.id, p.first, p.middle, p.sur, p.sex, p.birth, "", "", p.death};
  std::array<std::string, kKvrLineCount> lines;
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    lines[f] = std::string(kKvrLines[f].prefix) + std::string(values[f]);
  }
  return lines;
}

std::string block(const std::array<std::string, kKvrLineCount>& fields, std::string_view start,
                  std::string_view end) {
  std::string out(start);
  out += '\n';
  for (const std::string& f : fields) {
    out += f;
    out += '\n';
  }
  out += end;
  out += '\n';
  return out;
}

std::string data_file(const std::vector<Person>& people) {
  std::string out;
  for (const Person& p : people) out += block(field_lines(p));
  return out + std::string(kKvrEndOfData) + "\n";
}

std::string generated_file(std::size_t count, unsigned seed) {
  static constexpr std::string_view kWords[] = {"Søren", "Kjær",   "Anna",    "Małgorzata", "Ribe",
                                                "1841",  "née",    "Zoë",     "parish",     "I12",
                                                "ABT",   "Dvořák", "Åkesson", "church",     "of"};
  std::mt19937 rng(seed);
  std::string out;
  for (std::size_t i = 1; i <= count; ++i) {
    std::array<std::string, kKvrLineCount> lines;
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      // A value that fits its read whole, with the prefix and the line feed.
      const std::size_t room = kKvrLines[f].max_value;
      const std::size_t target = rng() % (room + 1);
      std::string value = f == 0 ? "I" + std::to_string(i) : "";
      while (f != 0 && value.size() < target) {
        const std::string_view word = kWords[rng() % std::size(kWords)];
        if (value.size() + 1 + word.size() > target) break;
        if (!value.empty()) value += ' ';
        value += word;
      }
      lines[f] = std::string(kKvrLines[f].prefix) + value;
    }
    out += block(lines);
  }
  return out + std::string(kKvrEndOfData) + "\n";
}

ReadOutcome read(std::string_view input) {
  ReadOutcome r;
  Writer console;
  Diagnostics diag("genlist", &r.diagnostics);
  read_data(input, r.table, console, diag);
  r.console = console.str();
  return r;
}

const std::string& KvrBlock::value(std::string_view key) const {
  for (std::size_t f = 0; f < kKvrLineCount; ++f) {
    if (kKvrLines[f].prefix.substr(0, 2) == key) return values[f];
  }
  throw std::out_of_range("no field " + std::string(key));
}

KvrFile read_kvr(std::string_view kvr) {
  KvrFile file;
  std::size_t pos = 0, line = 0;
  // The next line without its line feed; false, with the fault noted, when there is none.
  const auto next = [&](std::string_view& text) {
    ++line;
    const std::size_t nl = kvr.find('\n', pos);
    if (nl == std::string_view::npos) {
      file.fault = "line " + std::to_string(line) +
                   (pos == kvr.size() ? ": the file ends without the EOF line" : ": no line feed");
      return false;
    }
    text = kvr.substr(pos, nl - pos);
    pos = nl + 1;
    return true;
  };
  // True when the line is `want` (or starts with it, for a prefix); notes the fault when not.
  const auto is = [&](std::string_view text, std::string_view want, bool prefix = false) {
    if (prefix ? text.substr(0, want.size()) == want : text == want) return true;
    file.fault = "line " + std::to_string(line) + ": " + escape(text) + " where " + escape(want) +
                 " belongs";
    return false;
  };
  std::string_view text;
  for (;;) {
    if (!next(text)) return file;
    if (text == kKvrEndOfData) break;
    KvrBlock block;
    if (!is(text, kKvrStart)) return file;
    block.start = text;
    for (std::size_t f = 0; f < kKvrLineCount; ++f) {
      if (!next(text) || !is(text, kKvrLines[f].prefix, true)) return file;
      block.values[f] = text.substr(kKvrLines[f].prefix.size());
    }
    if (!next(text) || !is(text, kKvrEnd)) return file;
    block.end = text;
    file.blocks.push_back(std::move(block));
  }
  file.section = kvr.substr(pos);
  return file;
}

std::string escape(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (u < 0x20 || u >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/genlist.XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Children may have been made read-only by a test; give write access back first.
  std::string cmd = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << path_;
}

namespace {

Outcome run(const std::string& dir, const std::vector<std::string>& argv) {
  Outcome outcome;
  // The captured output lives outside `dir`, so a test sees only what the program left there.
  std::string out_path = "/tmp/genlist-out.XXXXXX", err_path = "/tmp/genlist-err.XXXXXX";
  int out = ::mkstemp(out_path.data());
  int err = ::mkstemp(err_path.data());
  const pid_t pid = spawn(dir, argv, out, err);
  ::close(out);
  ::close(err);
  outcome.status = wait_status(pid);
  outcome.out = read_file(out_path);
  outcome.err = read_file(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return outcome;
}

}  // namespace

pid_t spawn(const std::string& dir, const std::vector<std::string>& argv, int out, int err) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::setenv("GENLIST", GENLIST_BINARY, 1);
    ::execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int wait_status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Outcome run_genlist(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{GENLIST_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(dir, argv);
}

Outcome run_shell(const std::string& dir, const std::string& command) {
  return run(dir, {"/bin/sh", "-c", command});
}

bool have_setpriv() {
  return std::system("command -v setpriv >/dev/null") == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string octal_mode(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

std::string mode_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  return octal_mode(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void set_old_times(const std::string& path) {
  const struct timespec old_times[2] = {{946684800, 0}, {946684800, 0}};
  if (::utimensat(AT_FDCWD, path.c_str(), old_times, 0) != 0) ADD_FAILURE() << "utimensat";
}

void wait_for_the_clock() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void replace_by_copy(const std::string& path, std::size_t) {
  write_file(path + ".new", read_file(path));
  if (::rename((path + ".new").c_str(), path.c_str()) != 0) ADD_FAILURE() << "rename";
}

void cut_to_half(const std::string& path, std::size_t size) {
  if (::truncate(path.c_str(), static_cast<off_t>(size / 2)) != 0) ADD_FAILURE() << "truncate";
}

}  // namespace genlist::test
