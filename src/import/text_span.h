// A place in the decoded text in eight bytes, for tables kept for every record of a file.
#ifndef GENLIST_IMPORT_TEXT_SPAN_H
#define GENLIST_IMPORT_TEXT_SPAN_H

#include <cstdint>
#include <string_view>

namespace genlist::import {

/// Offset and size of a part of the text, packed (40 bits of offset, 24 of size) so a table of
/// a million individuals stays small.
class TextSpan {
 public:
  TextSpan() = default;
  /// The span of `part`, which must lie within `text` (parts longer than 16 MiB are shortened).
  static TextSpan of(std::string_view text, std::string_view part) {
    if (part.empty()) return {};  // an empty view may point anywhere, even nowhere
    const auto offset = static_cast<std::uint64_t>(part.data() - text.data());
    std::uint64_t size = part.size();
    if (size > kMaxSize) size = kMaxSize;
    return TextSpan((offset << 24) | size);
  }
  /// The part of `text` this span names.
  std::string_view in(std::string_view text) const {
    return text.substr(static_cast<std::size_t>(packed_ >> 24),
                       static_cast<std::size_t>(packed_ & kMaxSize));
  }
  /// True for the span of nothing (also of an empty part).
  bool empty() const { return (packed_ & kMaxSize) == 0; }

 private:
  static constexpr std::uint64_t kMaxSize = (std::uint64_t{1} << 24) - 1;
  explicit TextSpan(std::uint64_t packed) : packed_(packed) {}
  std::uint64_t packed_ = 0;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_TEXT_SPAN_H
