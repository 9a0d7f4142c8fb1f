// The diagnostics channel: one line per message behind the program's name, with nothing in it
// that a terminal would act on.
#include "common/diagnostics.h"

#include <unistd.h>

#include "common/writer.h"

namespace genlist {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_hex_byte(unsigned char u, std::string& out) {
  out += {'\\', 'x', kHex[u >> 4], kHex[u & 15]};
}

// Appends the escape for an ASCII control character.
void append_control(unsigned char u, std::string& out) {
  if (u == '\r') {
    out += "\\r";
  } else if (u == '\t') {
    out += "\\t";
  } else {
    append_hex_byte(u, out);
  }
}

bool is_ascii_control(unsigned char u) {
  return u < 0x20 || u == 0x7F;
}

// Length of the well-formed UTF-8 sequence at p[0], with its code point in cp; 0 when the bytes
// there are not one.
std::size_t utf8_sequence(const unsigned char* p, std::size_t n, char32_t& cp) {
  const unsigned char b = p[0];
  std::size_t len = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    min = 0x80;
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    min = 0x800;
    cp = b & 0x0Fu;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    min = 0x10000;
    cp = b & 0x07u;
  } else {
    return 0;
  }
  if (len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((p[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[k] & 0x3Fu);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// C1 controls, the line and paragraph separators and the bidirectional controls: a terminal
// acts on some, and the others reorder or break the text around them.
bool is_unsafe_code_point(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::string at_line(std::string_view file, std::uint64_t line) {
  return std::string(file) + ":" + std::to_string(line) + ": ";
}

std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (is_ascii_control(u)) {
      append_control(u, out);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string clipped(std::string_view value) {
  if (value.size() <= kMaxClippedBytes) return std::string(value);
  std::size_t end = kMaxClippedBytes;
  // Back to the first byte of the character the cut falls in.
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return std::string(value.substr(0, end)) + "...";
}

std::string console_safe(std::string_view message) {
  const auto* p = reinterpret_cast<const unsigned char*>(message.data());
  const std::size_t n = message.size();
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    if (p[i] < 0x80) {
      if (is_ascii_control(p[i])) {
        append_control(p[i], out);
      } else {
        out += static_cast<char>(p[i]);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = utf8_sequence(p + i, n - i, cp);
    if (len == 0) {
      append_hex_byte(p[i], out);
      ++i;
    } else if (is_unsafe_code_point(cp)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
      i += len;
    } else {
      out.append(message.substr(i, len));
      i += len;
    }
  }
  return out;
}

void Diagnostics::emit(std::string_view message) {
  if (flush_first_ != nullptr) flush_first_->flush();
  std::string line = program_;
  line += ": ";
  line += console_safe(message);
  line += '\n';
  if (sink_ != nullptr) {
    *sink_ += line;
  } else {
    // Nothing sensible is left to do when standard error itself fails.
    (void)write_all(STDERR_FILENO, line);
  }
}

void Diagnostics::error(std::string_view message) {
  emit(message);
}

void Diagnostics::info(std::string_view message) {
  emit(message);
}

void Diagnostics::warning(std::string_view message) {
  ++warnings_;
  if (warnings_ <= kMaxShownWarnings) emit(message);
}

void Diagnostics::finish_warnings() {
  if (warnings_ > kMaxShownWarnings) {
    emit(std::to_string(warnings_ - kMaxShownWarnings) + " more warnings not shown");
  }
}

}  // namespace genlist
