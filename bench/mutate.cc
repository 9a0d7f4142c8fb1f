// Writes a damaged copy of a data file or GEDCOM file to standard output, the same bytes for the
// same file and seed, and says on standard error what it did. The seed picks the first change
// (seed modulo the number of kinds, so consecutive seeds give every kind in turn) and may add up
// to two more of any kind. The kinds are what hand-edited, converted and cut-short files show:
//
//   missing   one to three lines left out          doubled   a line repeated once to three times
//   long      a line grown past a read limit       zero      zero bytes put in or over bytes
//   cr        carriage returns, here or throughout truncate  the file cut at any byte
//   latin1    an ASCII file with a Latin-1 byte near its end
//   utf8      an ASCII file with a UTF-8 character near its end
//   invalid   a byte sequence that is not UTF-8    step      a line left out and a later one
//                                                            doubled, the lines between out of step
//
// Usage: mutate FILE SEED
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "rng.h"

namespace {

enum class Kind { missing, doubled, longer, zero, cr, truncate, latin1, utf8, invalid, step };
constexpr Kind kKinds[] = {Kind::missing,  Kind::doubled, Kind::longer, Kind::zero,    Kind::cr,
                           Kind::truncate, Kind::latin1,  Kind::utf8,   Kind::invalid, Kind::step};

// The lines of a file: [start, end) of each, the line feed not counted; text after the last line
// feed is a line of its own.
struct Line {
  std::size_t start;
  std::size_t end;
};

std::vector<Line> lines_of(const std::string& s) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < s.size()) {
    const std::size_t lf = s.find('\n', start);
    const std::size_t end = lf == std::string::npos ? s.size() : lf;
    lines.push_back({start, end});
    start = end + 1;
  }
  return lines;
}

// A line's whole text with its line feed, if it has one.
std::string whole_line(const std::string& s, const Line& l) {
  return s.substr(l.start, std::min(l.end + 1, s.size()) - l.start);
}

// A line from the last tenth of the file, where a check that looks only at the start misses it.
std::size_t late_line(Rng& r, std::size_t count) {
  const std::size_t from = count - (count + 9) / 10;
  return from + r.below(count - from);
}

// Puts `bytes` at the end of line `n`, before its line feed: in a data file that is the end of a
// value, in a GEDCOM file the end of the line's value.
std::string at_line_end(std::string& s, const std::vector<Line>& lines, std::size_t n,
                        std::string_view bytes) {
  if (lines.empty()) {
    s.append(bytes);
    return "at the start";
  }
  s.insert(lines[n].end, bytes);
  return "at the end of line " + std::to_string(n + 1);
}

// Every byte of 0x80 and above made '?', so that the file is ASCII up to what is put in after.
void make_ascii(std::string& s) {
  std::replace_if(
      s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }, '?');
}

std::string hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (const char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(c));
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// Applies one change of `kind` to `s` and says what it was. Only the first change makes a file
// ASCII for the latin1 and utf8 kinds, so that a later one keeps what the earlier ones put in.
std::string mutate(std::string& s, Kind kind, bool first, Rng& r) {
  const std::vector<Line> lines = lines_of(s);
  const std::size_t count = lines.size();
  const std::size_t n = count == 0 ? 0 : r.below(count);
  switch (kind) {
    case Kind::missing: {
      if (count == 0) return "missing: nothing to leave out";
      const std::size_t k = std::min(count - n, 1 + r.below(std::size_t{3}));
      const std::size_t end = std::min(lines[n + k - 1].end + 1, s.size());
      s.erase(lines[n].start, end - lines[n].start);
      if (k == 1) return "missing: line " + std::to_string(n + 1) + " left out";
      return "missing: lines " + std::to_string(n + 1) + " to " + std::to_string(n + k) +
             " left out";
    }
    case Kind::doubled: {
      if (count == 0) return "doubled: nothing to repeat";
      std::string line = whole_line(s, lines[n]);
      if (line.back() != '\n') line.insert(0, 1, '\n');
      const std::size_t times = 1 + r.below(std::size_t{3});
      std::string copies;
      for (std::size_t i = 0; i < times; ++i) copies += line;
      s.insert(std::min(lines[n].end + 1, s.size()), copies);
      return "doubled: line " + std::to_string(n + 1) + " repeated " + std::to_string(times) +
             " times";
    }
    case Kind::longer: {
      // Lengths on both sides of the data file's read limits (8, 53, 93, 153 kept bytes) and of
      // GEDCOM's 255, then a few far beyond any buffer.
      constexpr std::size_t kLengths[] = {9,   52,  53,   54,    55,    92,    93,  94,
                                          95,  152, 153,  154,   155,   200,   255, 256,
                                          257, 999, 4097, 65537, 70000, 300000};
      constexpr std::string_view kPads[] = {"x",     "abc ",         "\xc3\xa5",        "e\xcc\x81",
                                            "&amp;", "\xe2\x82\xac", "\xf0\x9f\x8c\xb3"};
      const std::size_t target = kLengths[r.below(std::size(kLengths))];
      const std::string_view pad = r.pick(kPads);
      std::string grown;
      const std::size_t have = count == 0 ? 0 : lines[n].end - lines[n].start;
      while (have + grown.size() < target) grown += pad;
      if (grown.empty()) grown = pad;
      const std::string where = at_line_end(s, lines, n, grown);
      return "long: " + std::to_string(grown.size()) + " bytes of \"" + hex(pad) + "\" " + where +
             ", making it " + std::to_string(have + grown.size()) + " bytes long";
    }
    case Kind::zero: {
      const std::size_t times = 1 + r.below(std::size_t{4});
      std::string said = "zero:";
      for (std::size_t i = 0; i < times; ++i) {
        const std::size_t at = r.below(s.size() + 1);
        if (at < s.size() && r.chance(50)) {
          s[at] = '\0';
          said += " byte " + std::to_string(at) + " made zero;";
        } else {
          s.insert(at, 1, '\0');
          said += " zero put in at " + std::to_string(at) + ";";
        }
      }
      said.pop_back();
      return said;
    }
    case Kind::cr: {
      switch (r.below(4)) {
        case 0:
          if (count == 0) return "cr: nothing to change";
          s.insert(lines[n].end, 1, '\r');
          return "cr: line " + std::to_string(n + 1) + " ends in CR LF";
        case 1: {
          std::string out;
          out.reserve(s.size() + count);
          for (const char c : s) {
            if (c == '\n') out += '\r';
            out += c;
          }
          s = std::move(out);
          return "cr: every line ends in CR LF";
        }
        case 2: {
          const std::size_t from = n;
          const std::size_t to = from + r.below(count - from + 1);
          for (std::size_t i = from; i < to; ++i)
            if (lines[i].end < s.size()) s[lines[i].end] = '\r';
          return "cr: lines " + std::to_string(from + 1) + " to " + std::to_string(to) +
                 " end in CR alone";
        }
        default: {
          const std::size_t at = r.below(s.size() + 1);
          s.insert(at, 1, '\r');
          return "cr: CR put in at " + std::to_string(at);
        }
      }
    }
    case Kind::truncate: {
      const std::size_t at = r.below(s.size() + 1);
      s.resize(at);
      return "truncate: cut to " + std::to_string(at) + " bytes";
    }
    case Kind::latin1: {
      constexpr std::string_view kLatin1[] = {"\xe6", "\xf8", "\xe5", "\xe9", "\xfc",
                                              "\xc5", "\xd8", "\xa0", "\xff", "\xe9t\xe9"};
      if (first) make_ascii(s);
      const std::string_view bytes = r.pick(kLatin1);
      const std::string where = at_line_end(s, lines, count == 0 ? 0 : late_line(r, count), bytes);
      return std::string(first ? "latin1: ASCII" : "latin1: added") + " with \"" + hex(bytes) +
             "\" " + where;
    }
    case Kind::utf8: {
      constexpr std::string_view kUtf8[] = {"\xc3\xa6",     "\xc3\xb8",         "e\xcc\x81",
                                            "\xe2\x82\xac", "\xf0\x9f\x8c\xb3", "\xef\xbb\xbf",
                                            "\xe4\xb8\xad", "\xd0\x96"};
      if (first) make_ascii(s);
      const std::string_view bytes = r.pick(kUtf8);
      const std::string where = at_line_end(s, lines, count == 0 ? 0 : late_line(r, count), bytes);
      return std::string(first ? "utf8: ASCII" : "utf8: added") + " with \"" + hex(bytes) + "\" " +
             where;
    }
    case Kind::invalid: {
      // A lone continuation byte, a lead byte without its continuation, overlong forms, a
      // surrogate, a code point past U+10FFFF, bytes never used, and a character cut short.
      constexpr std::string_view kInvalid[] = {"\x80",
                                               "\xbf",
                                               "\xc3(",
                                               "\xc0\x80",
                                               "\xc1\xbf",
                                               "\xe0\x80\xaf",
                                               "\xed\xa0\x80",
                                               "\xf4\x90\x80\x80",
                                               "\xf8\x88\x80\x80\x80",
                                               "\xfe",
                                               "\xff",
                                               "\xe2\x82",
                                               "\xf0\x9f\x8c"};
      const std::string_view bytes = r.pick(kInvalid);
      if (count > 0 && r.chance(50)) {
        const std::string where = at_line_end(s, lines, n, bytes);
        return "invalid: \"" + hex(bytes) + "\" " + where;
      }
      const std::size_t at = r.below(s.size() + 1);
      s.insert(at, bytes);
      return "invalid: \"" + hex(bytes) + "\" put in at " + std::to_string(at);
    }
    case Kind::step: {
      if (count < 2) return "step: too few lines";
      const std::size_t gone = r.below(count - 1);
      const std::size_t twice = gone + 1 + r.below(count - gone - 1);
      std::string line = whole_line(s, lines[twice]);
      if (line.back() != '\n') line.insert(0, 1, '\n');
      s.insert(std::min(lines[twice].end + 1, s.size()), line);
      s.erase(lines[gone].start, lines[gone].end + 1 - lines[gone].start);
      return "step: line " + std::to_string(gone + 1) + " left out and line " +
             std::to_string(twice + 1) + " doubled";
    }
  }
  return "";
}

bool read_file(const char* name, std::string& out) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long seed = argc == 3 ? std::strtoull(argv[2], &end, 10) : 0;
  if (argc != 3 || end == argv[2] || *end != '\0' || errno != 0) {
    std::fprintf(stderr, "usage: mutate FILE SEED\n");
    return 2;
  }
  std::string s;
  if (!read_file(argv[1], s)) {
    std::fprintf(stderr, "mutate: cannot read %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  Rng r{seed};
  std::string said = mutate(s, kKinds[seed % std::size(kKinds)], true, r);
  const std::size_t more = r.chance(30) ? 1 + r.below(std::size_t{2}) : 0;
  for (std::size_t i = 0; i < more; ++i) {
    const Kind kind = kKinds[r.below(std::size(kKinds))];
    said += "; " + mutate(s, kind, false, r);
  }
  if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "mutate: cannot write standard output\n");
    return 1;
  }
  std::fprintf(stderr, "mutate %s %llu: %s\n", argv[1], seed, said.c_str());
  return 0;
}
