// Taking one GEDCOM line apart.
#include "gedcom_line.h"

namespace genlist::import {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

LineKind parse_gedcom_line(std::string_view line, GedcomLine& out) {
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n && is_space(line[i])) ++i;
  // A stray byte-order mark where files were joined together.
  if (line.substr(i, 3) == "\xEF\xBB\xBF") i += 3;
  while (i < n && is_space(line[i])) ++i;
  if (i == n) return LineKind::kBlank;

  int level = 0;
  const std::size_t digits = i;
  while (i < n && line[i] >= '0' && line[i] <= '9') {
    level = level * 10 + (line[i] - '0');
    if (level > kMaxLevel) return LineKind::kBroken;
    ++i;
  }
  if (i == digits || i == n || !is_space(line[i])) return LineKind::kBroken;
  while (i < n && is_space(line[i])) ++i;

  std::string_view xref;
  if (i < n && line[i] == '@') {
    const std::size_t close = line.find('@', i + 1);
    if (close == std::string_view::npos || close == i + 1) return LineKind::kBroken;
    xref = line.substr(i + 1, close - i - 1);
    i = close + 1;
    if (i == n || !is_space(line[i])) return LineKind::kBroken;
    while (i < n && is_space(line[i])) ++i;
  }

  const std::size_t tag_start = i;
  while (i < n && !is_space(line[i])) ++i;
  if (i == tag_start) return LineKind::kBroken;
  const std::string_view tag = line.substr(tag_start, i - tag_start);
  for (char c : tag) {
    const bool word =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) return LineKind::kBroken;
  }
  if (i < n) ++i;  // the one delimiter; further blanks belong to the value

  out.level = level;
  out.xref = xref;
  out.tag = tag;
  out.value = line.substr(i);
  return LineKind::kLine;
}

bool pointer_value(std::string_view value, std::string_view& xref) {
  std::size_t b = 0;
  std::size_t e = value.size();
  while (b < e && is_space(value[b])) ++b;
  while (e > b && is_space(value[e - 1])) --e;
  if (e - b < 3 || value[b] != '@' || value[e - 1] != '@') return false;
  const std::string_view inner = value.substr(b + 1, e - b - 2);
  // "@@..." is an escaped at sign and "@#D...@" a calendar escape, not pointers.
  if (inner[0] == '#' || inner.find('@') != std::string_view::npos) return false;
  xref = inner;
  return true;
}

}  // namespace genlist::import
