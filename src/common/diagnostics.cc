// The diagnostics channel: one line per message behind the program's name, with nothing in it
// that a terminal would act on.
#include "common/diagnostics.h"

#include <unistd.h>

#include "common/utf8.h"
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
    const Utf8Sequence s = utf8_sequence(p + i, n - i);
    if (!s.valid) {
      append_hex_byte(p[i], out);
      ++i;
    } else if (is_unsafe_code_point(s.code_point)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(s.code_point >> shift) & 15];
      i += s.size;
    } else {
      out.append(message.substr(i, s.size));
      i += s.size;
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
