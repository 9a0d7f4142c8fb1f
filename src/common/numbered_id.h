// Identifiers of the form nearly every genealogy file uses, a short prefix and a number ("I123",
// "F45"): both programs keep the records of such identifiers in plain arrays indexed by the
// number instead of a hash table, and this is the one rule of which identifiers have that form.
#ifndef GENLIST_NUMBERED_ID_H
#define GENLIST_NUMBERED_ID_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace genlist {

/// Longest prefix a numbered identifier may have, in bytes.
inline constexpr std::size_t kMaxNumberedPrefix = 8;

/// Cuts `id` before its last run of digits into a prefix of at most kMaxNumberedPrefix bytes
/// and a number of one to nine digits without a leading zero; false, changing nothing, when it
/// has another form.
inline bool split_numbered_id(std::string_view id, std::string_view& prefix,
                              std::uint32_t& number) {
  // One walk from the first byte, the number read as it goes and started again after each byte
  // that is not a digit: fewer instructions than reading the digits from the last
  // (docs/performance.md, measurements behind the code).
  std::size_t d = 0;  // where the last run of digits begins
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const auto digit = static_cast<unsigned char>(id[i] - '0');
    if (digit > 9) {
      d = i + 1;
      value = 0;
    } else {
      value = value * 10 + digit;
    }
  }
  // At most nine digits, so that every number fits 32 bits and the value did not wrap, and no
  // leading zero, so that "I01" is not "I1".
  const std::size_t digits = id.size() - d;
  if (digits == 0 || digits > 9 || id[d] == '0' || d > kMaxNumberedPrefix) return false;
  prefix = id.substr(0, d);
  number = static_cast<std::uint32_t>(value);
  return true;
}

}  // namespace genlist

#endif  // GENLIST_NUMBERED_ID_H
