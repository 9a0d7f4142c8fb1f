// Readable forms of text for the importer's tests.
#include "support/text_notation.h"

#include <utf8proc.h>

#include <cstdio>

namespace genlist::import::test {

std::string code_points(std::string_view s) {
  std::string out;
  char buf[16];
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t len =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                         static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (len < 0) {
      std::snprintf(buf, sizeof buf, "<x%02X>", c);
      ++i;
    } else {
      std::snprintf(buf, sizeof buf, "<U+%04X>", static_cast<unsigned>(cp));
      i += static_cast<std::size_t>(len);
    }
    out += buf;
  }
  return out;
}

std::string from_notation(std::string_view notation) {
  std::string out;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation[i] == '{' && i + 3 < notation.size() && notation[i + 3] == '}') {
      out += static_cast<char>(std::stoi(std::string(notation.substr(i + 1, 2)), nullptr, 16));
      i += 3;
    } else {
      out += notation[i];
    }
  }
  return out;
}

std::string utf16(std::string_view utf8, bool little_endian) {
  std::string out;
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8);
    const char lo = static_cast<char>(u & 0xFF);
    out += little_endian ? lo : hi;
    out += little_endian ? hi : lo;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    utf8proc_int32_t cp = 0;
    i += static_cast<std::size_t>(
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data() + i),
                         static_cast<utf8proc_ssize_t>(utf8.size() - i), &cp));
    const auto c = static_cast<unsigned>(cp);
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string utf32(std::string_view ascii, bool little_endian) {
  std::string out;
  for (const char c : ascii) {
    out += little_endian ? std::string{c, '\0', '\0', '\0'} : std::string{'\0', '\0', '\0', c};
  }
  return out;
}

}  // namespace genlist::import::test
