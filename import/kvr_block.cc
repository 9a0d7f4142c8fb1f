// Writing blocks genlist reads whole: clean, fitted values behind their prefixes.
#include "kvr_block.h"

#include <algorithm>
#include <array>

#include "unicode_text.h"

namespace genlist::import {

namespace {

bool is_blank(char c) {
  return c == ' ';
}

// What a byte becomes in a value: kept, a blank (control bytes), nothing (zero bytes), or the
// character reference that keeps it text when genlist puts the value into its page.
constexpr std::array<std::string_view, 256> kWritten = [] {
  std::array<std::string_view, 256> t{};
  for (std::size_t u = 1; u < 0x20; ++u) t[u] = " ";
  t[0] = "";
  t[0x7F] = " ";
  t['&'] = "&amp;";
  t['<'] = "&lt;";
  t['>'] = "&gt;";
  return t;
}();

// True when some byte of the value is not written as it is.
bool needs_rewriting(std::string_view v) {
  for (char c : v) {
    if (kWritten[static_cast<unsigned char>(c)].data() != nullptr) return true;
  }
  return false;
}

std::string_view trim(std::string_view v) {
  while (!v.empty() && is_blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && is_blank(v.back())) v.remove_suffix(1);
  return v;
}

// The value as it is written, before fitting: control bytes become blanks (zero bytes go) and
// the three bytes HTML gives a meaning become character references.
std::string_view clean(std::string_view v, std::string& scratch) {
  if (!needs_rewriting(v)) return trim(v);
  scratch.clear();
  for (char c : v) {
    const std::string_view as = kWritten[static_cast<unsigned char>(c)];
    if (as.data() == nullptr) {
      scratch += c;
    } else {
      scratch += as;
    }
  }
  return trim(scratch);
}

// `cut` moved back to before a character reference it would split. Every '&' of a cleaned value
// starts one.
std::size_t outside_reference(std::string_view v, std::size_t cut) {
  const std::size_t amp = v.substr(0, cut).rfind('&');
  if (amp == std::string_view::npos) return cut;
  return v.substr(amp, cut - amp).find(';') == std::string_view::npos ? amp : cut;
}

}  // namespace

BlockChanges write_block(const KvrValues& values, bool masked, Writer& out, std::string& scratch) {
  BlockChanges changes;
  out.put(std::string_view("REC\n"));
  for (std::size_t f = 0; f < kKvrFieldCount; ++f) {
    const KvrFieldInfo& info = kKvrFields[f];
    const auto field = static_cast<KvrField>(f);
    std::string_view v;
    if (!masked || info.identifier || field == KvrField::kSurname || field == KvrField::kSex) {
      v = clean(values[f], scratch);
    } else if (field == KvrField::kFirstName) {
      v = kMaskedFirstName;
    }
    if (v.size() > info.max_bytes) {
      if (info.identifier) {
        ++changes.dropped;
        if (field == KvrField::kId) changes.id_dropped = true;
        v = {};
      } else {
        ++changes.cut;
        v = trim(v.substr(0, outside_reference(v, cut_to_fit(v, info.max_bytes))));
      }
    }
    // The whole line in one go: the longest is 4 + 148 + 1 bytes.
    char* p = out.reserve(info.prefix.size() + v.size() + 1);
    p = std::copy(info.prefix.begin(), info.prefix.end(), p);
    p = std::copy(v.begin(), v.end(), p);
    *p++ = '\n';
    out.commit(p);
  }
  out.put(std::string_view("END\n"));
  return changes;
}

void write_end_of_data(Writer& out) {
  out.put(std::string_view("EOF\n"));
}

}  // namespace genlist::import
