// A record's identifier in eight bytes: its own bytes when it is short, as most are, else where
// it lies in the decoded text.
//
// A block names the father, mother and spouse by their identifiers, each read from wherever
// that person's record lies in the text: a cache miss anywhere in the file. Kept in the record's
// own entry, an identifier of up to seven bytes comes with that entry, whose cache line is asked
// for anyway (docs/performance.md, genlist-import against its I/O floor).
#ifndef GENLIST_IMPORT_RECORD_XREF_H
#define GENLIST_IMPORT_RECORD_XREF_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "import/text_span.h"

namespace genlist::import {

/// A record's identifier: up to seven bytes held in place (on little-endian machines, where
/// `in_place` allows), any other as a TextSpan of the text.
class RecordXref {
 public:
  RecordXref() = default;
  /// The identifier `part` of `text`; held in place when short and `in_place`.
  static RecordXref of(std::string_view text, std::string_view part, bool in_place = true) {
    RecordXref x;
    if (in_place && kCanHold && !part.empty() && part.size() <= kMostHeld) {
      // Eight bytes in one load where the text has them (the identifier's closing @ is one),
      // the ones past it masked off: a copy of just its bytes went through memory, which the
      // load of the whole word then waited for.
      std::uint64_t bytes = 0;
      if (static_cast<std::size_t>(text.data() + text.size() - part.data()) >= sizeof bytes) {
        std::memcpy(&bytes, part.data(), sizeof bytes);
        bytes &= (std::uint64_t{1} << (8 * part.size())) - 1;
      } else {
        for (std::size_t k = 0; k < part.size(); ++k) {
          bytes |= std::uint64_t{static_cast<unsigned char>(part[k])} << (8 * k);
        }
      }
      x.packed_ = kHeld | (std::uint64_t{part.size()} << kSizeShift) | bytes;
    } else {
      x.packed_ = std::bit_cast<std::uint64_t>(TextSpan::of(text, part));
    }
    return x;
  }
  /// The identifier, viewing either this object (which must outlive the view) or `text`.
  std::string_view in(std::string_view text) const& {
    if ((packed_ & kHeld) == 0) return std::bit_cast<TextSpan>(packed_).in(text);
    return {reinterpret_cast<const char*>(&packed_),
            static_cast<std::size_t>((packed_ >> kSizeShift) & 7)};
  }
  /// A view of a temporary would dangle.
  std::string_view in(std::string_view text) const&& = delete;
  /// True when the identifier's bytes are held here rather than in the text.
  bool held() const { return (packed_ & kHeld) != 0; }
  /// True for no identifier.
  bool empty() const { return (packed_ & kHeld) == 0 && std::bit_cast<TextSpan>(packed_).empty(); }

 private:
  // The held bytes are the low seven bytes of packed_, which are its first seven in memory
  // only on a little-endian machine.
  static constexpr bool kCanHold = std::endian::native == std::endian::little;
  static constexpr std::size_t kMostHeld = 7;
  static constexpr std::uint64_t kHeld = std::uint64_t{1} << 63;
  static constexpr unsigned kSizeShift = 56;
  // A TextSpan's bits, whose top one is clear for offsets below 2^39 (512 GiB, far more text
  // than the importer can hold); or kHeld, the size and the bytes.
  std::uint64_t packed_ = 0;
};

static_assert(sizeof(RecordXref) == sizeof(TextSpan));

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_RECORD_XREF_H
