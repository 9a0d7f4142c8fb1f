// Line splitting over the four line ends GEDCOM files use.
#include "line_scanner.h"

#include <cstring>

namespace genlist::import {

namespace {

std::size_t find_from(std::string_view text, std::size_t from, char c) {
  if (from >= text.size()) return text.size();
  const void* hit = std::memchr(text.data() + from, c, text.size() - from);
  return hit == nullptr ? text.size()
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

}  // namespace

LineScanner::LineScanner(std::string_view text, std::size_t start, std::uint64_t first_line)
    : text_(text), pos_(start), line_(first_line - 1) {
  next_cr_ = find_from(text_, pos_, '\r');
  next_lf_ = find_from(text_, pos_, '\n');
}

bool LineScanner::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  if (next_cr_ < pos_) next_cr_ = find_from(text_, pos_, '\r');
  if (next_lf_ < pos_) next_lf_ = find_from(text_, pos_, '\n');
  const std::size_t end = next_cr_ < next_lf_ ? next_cr_ : next_lf_;
  line = text_.substr(pos_, end - pos_);
  ++line_;
  pos_ = end;
  if (end < text_.size()) {
    ++pos_;
    // CR LF and LF CR end one line; two of the same kind end two.
    if (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n') &&
        text_[pos_] != text_[end]) {
      ++pos_;
    }
  }
  return true;
}

}  // namespace genlist::import
