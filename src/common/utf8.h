// UTF-8, the one reading of it both programs share: a sequence decoded byte by byte, and a text
// judged whole. Messages escape what it rejects, genlist's pages declare what it accepts and
// read names back through it, and the importer checks and repairs its input with it.
#ifndef GENLIST_UTF8_H
#define GENLIST_UTF8_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace genlist {

/// One UTF-8 sequence, read from the front of some bytes.
struct Utf8Sequence {
  /// The bytes it takes: a whole character, or for an ill-formed sequence its longest start
  /// that could still begin a character (at least 1), which one U+FFFD stands for.
  std::size_t size;
  /// The character, when valid.
  char32_t code_point;
  /// A whole character in its shortest form, no surrogate, at most U+10FFFF.
  bool valid;
  /// Not valid only because the bytes end inside it.
  bool cut;
};

/// The sequence at the front of the `n` bytes at `p` (n > 0); an ASCII byte is one of one byte.
constexpr Utf8Sequence utf8_sequence(const unsigned char* p, std::size_t n) {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {1, lead, true, false};
  // The lead byte gives the length and the range of the second byte that keeps the sequence in
  // its shortest form, outside the surrogates and at most U+10FFFF.
  std::size_t need = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    cp = lead & 0x07u;
  } else {
    return {1, 0, false, false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (k >= n) return {k, 0, false, true};
    if (p[k] < low || p[k] > high) return {k, 0, false, false};
    cp = (cp << 6) | (p[k] & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {need + 1, cp, true, false};
}

/// The index of the first byte of 0x80 or above at or after `i` of the `n` bytes at `p`, or `n`:
/// eight bytes at a time, since almost all text is ASCII.
inline std::size_t skip_ascii(const unsigned char* p, std::size_t i, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      if ((word & kHigh) != 0) {
        return i + static_cast<std::size_t>(std::countr_zero(word & kHigh)) / 8;
      }
    }
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

/// Whether a block's bytes beyond ASCII are all two-byte characters, given as bit masks (bit i
/// for byte i) of its bytes of 0x80 and above, its first bytes of two-byte characters (0xC2 to
/// 0xDF) and its continuation bytes; `carry` is 1 when the block before ended in a first byte.
/// The last first byte's continuation, if any, is the next block's to show. `width` masks the
/// block's bits.
constexpr bool two_byte_block(std::uint32_t high, std::uint32_t leads, std::uint32_t conts,
                              std::uint32_t carry, std::uint32_t width) {
  return (leads | conts) == high && (((leads << 1) | carry) & width) == conts;
}

/// How the end of a text is judged: whole, or allowed to stop inside its last character, as a
/// line cut to fit its read leaves it.
enum class Utf8End : bool { kWhole, kMayStopShort };

/// What bytes are as text.
enum class Utf8Kind : std::uint8_t { kAscii, kUtf8, kInvalid };

/// The kind of `text`: all ASCII, UTF-8 beyond ASCII, or not UTF-8. Judged with the vector
/// level vector_level() gives; each level gives the same kind.
Utf8Kind utf8_kind(std::string_view text, Utf8End end = Utf8End::kWhole);

/// Whether `text` is UTF-8 (all ASCII included), as utf8_kind() judges it.
bool valid_utf8(std::string_view text, Utf8End end = Utf8End::kWhole);

/// Whether every byte of `text` is below 0x80.
bool is_ascii(std::string_view text);

/// The length of the run of bytes below 0x80 that `text` begins with.
std::size_t ascii_prefix(std::string_view text);

}  // namespace genlist

#endif  // GENLIST_UTF8_H
