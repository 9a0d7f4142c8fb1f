// Character set detection and whole-file decoding to UTF-8 (first version: UTF-8 only).
#include "charset.h"

namespace genlist::import {

Detection detect_charset(std::string_view bytes) {
  Detection d;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") d.bom_size = 3;
  return d;
}

std::string decode_to_utf8(std::string_view bytes, const Detection& how, DecodeStats& stats) {
  (void)stats;
  return std::string(bytes.substr(how.bom_size));
}

std::string_view charset_name(Charset c) {
  switch (c) {
    case Charset::kUtf8:
      return "UTF-8";
    case Charset::kUtf16Le:
      return "UTF-16LE";
    case Charset::kUtf16Be:
      return "UTF-16BE";
    case Charset::kAnsel:
      return "ANSEL";
    case Charset::kAscii:
      return "ASCII";
    case Charset::kCp1252:
      return "Windows-1252";
    case Charset::kCp437:
      return "IBM437";
    case Charset::kLatin1:
      return "ISO-8859-1";
  }
  return "?";
}

}  // namespace genlist::import
