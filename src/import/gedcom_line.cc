// Taking one GEDCOM line apart.
#include "import/gedcom_line.h"

#include <cstddef>
#include <cstring>

#include "import/unicode_text.h"

namespace genlist::import {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// Accepts only the tight form of the line; a false result leaves `out` untouched, so read_line()
// can still hand the same line to the general reading.
bool read_record_line(std::string_view line, GedcomLine& out) {
  const char* const s = line.data();
  const std::size_t n = line.size();
  if (n < 4 || !is_digit(s[0]) || s[1] != ' ' || s[2] != '@') return false;
  const void* close = std::memchr(s + 3, '@', n - 3);
  if (close == nullptr) return false;
  const auto at = static_cast<std::size_t>(static_cast<const char*>(close) - s);
  // Refuses an empty identifier ("@@") and a line with no byte left for a tag. In "0 @I12@ INDI",
  // `at` is 6, the identifier is the 3 bytes from offset 3 and the tag starts at 8.
  if (at == 3 || at + 2 >= n || s[at + 1] != ' ') return false;
  std::size_t i = at + 2;
  std::uint64_t code = 0;
  for (; i < n; ++i) {
    const std::uint64_t c = kTagBytes[static_cast<unsigned char>(s[i])];
    if (c == 0) break;
    // Only the first eight tag bytes enter the code, as in tag_code(); a ninth would shift by 64,
    // which is undefined.
    if (i < at + 10) code |= c << (8 * (i - at - 2));
  }
  if (i == at + 2 || (i < n && !is_space(s[i]))) return false;
  out.level = s[0] - '0';
  out.xref = std::string_view(s + 3, at - 3);
  out.tag = std::string_view(s + at + 2, i - at - 2);
  out.code = code;
  if (i < n) ++i;  // the one delimiter; further blanks belong to the value
  out.value = std::string_view(s + i, n - i);
  return true;
}

// `out` is written only once the whole line has been accepted, so kBlank and kBroken leave it as
// it was.
LineKind parse_gedcom_line_general(std::string_view line, GedcomLine& out) {
  const char* p = line.data();
  const char* const e = p + line.size();
  while (p < e && is_space(*p)) ++p;
  // A stray byte-order mark where files were joined together.
  if (std::string_view(p, static_cast<std::size_t>(e - p)).substr(0, 3) == "\xEF\xBB\xBF") {
    p += 3;
    while (p < e && is_space(*p)) ++p;
  }
  if (p == e) return LineKind::kBlank;

  if (!is_digit(*p)) return LineKind::kBroken;
  int level = *p++ - '0';
  while (p < e && is_digit(*p)) {
    level = level * 10 + (*p++ - '0');
    // Checked after each digit, so `level` never passes 999 and a long run of digits cannot
    // overflow it. Leading zeros are accepted: "007" is level 7.
    if (level > kMaxLevel) return LineKind::kBroken;
  }
  if (p == e || !is_space(*p)) return LineKind::kBroken;
  while (p < e && is_space(*p)) ++p;

  std::string_view xref;
  if (p < e && *p == '@') {
    const char* close = p + 1;
    while (close < e && *close != '@') ++close;
    if (close == e || close == p + 1) return LineKind::kBroken;
    xref = std::string_view(p + 1, static_cast<std::size_t>(close - p - 1));
    p = close + 1;
    if (p == e || !is_space(*p)) return LineKind::kBroken;
    while (p < e && is_space(*p)) ++p;
  }

  const char* const tag = p;
  std::uint64_t code = 0;
  unsigned shift = 0;
  for (; p < e && !is_space(*p); ++p) {
    const unsigned char c = kTagBytes[static_cast<unsigned char>(*p)];
    if (c == 0) return LineKind::kBroken;
    if (shift < 64) {
      code |= static_cast<std::uint64_t>(c) << shift;
      shift += 8;
    }
  }
  // Reached with nothing read when the line ends after its level or identifier, as in "1 ".
  if (p == tag) return LineKind::kBroken;
  out.tag = std::string_view(tag, static_cast<std::size_t>(p - tag));
  if (p < e) ++p;  // the one delimiter; further blanks belong to the value

  out.level = level;
  out.xref = xref;
  out.code = code;
  out.value = std::string_view(p, static_cast<std::size_t>(e - p));
  return LineKind::kLine;
}

bool pointer_value(std::string_view value, std::string_view& xref) {
  const std::string_view v = trim(value);
  // At least three bytes, so `inner` is never empty and inner[0] below is valid.
  if (v.size() < 3 || v.front() != '@' || v.back() != '@') return false;
  const std::string_view inner = v.substr(1, v.size() - 2);
  // "@@..." is an escaped at sign and "@#D...@" a calendar escape, not pointers.
  if (inner[0] == '#' || inner.find('@') != std::string_view::npos) return false;
  xref = inner;
  return true;
}

// Each step reads at least one byte and writes at most one, so a character of several bytes
// shrinks to a single blank.
void blank_controls(std::string& value) {
  // In place: what is written never runs ahead of what is read.
  std::size_t w = 0;
  for (std::size_t i = 0; i < value.size();) {
    const std::size_t len = blanked_length(value, i);
    if (len == 0) {
      value[w++] = value[i++];
      continue;
    }
    if (value[i] != '\0') value[w++] = ' ';
    i += len;
  }
  // Cuts off the stale bytes left behind the shortened text.
  value.resize(w);
}

}  // namespace genlist::import
