// The text the parser reads: the whole input decoded to UTF-8 in normal form C.
#ifndef GENLIST_IMPORT_DECODED_TEXT_H
#define GENLIST_IMPORT_DECODED_TEXT_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "import/charset.h"

namespace genlist::import {

/// Called with the number of input bytes decoded so far, which the caller may then drop.
using ReleaseInput = std::function<void(std::size_t decoded)>;

/// Decodes `bytes` as `how` says, like decode_to_utf8(), into `storage`, and returns a view of
/// the text. UTF-8 that already is in normal form C, and 8-bit text that is all ASCII, are not
/// copied at all: the view is of `bytes` (after the mark), which must then outlive it. Other UTF-8
/// is decoded in pieces of about `piece` bytes that end after a line end, each copied once into
/// `storage`, and `release` hears after each piece, so the input and the text are never both wholly
/// in memory. Up to `threads` threads check whether UTF-8 needs a change; `judge`, when given,
/// answers that from what it found for detect_charset.
std::string_view decode_text(std::string_view bytes, const Detection& how, DecodeStats& stats,
                             std::string& storage, const ReleaseInput& release = {},
                             std::size_t piece = std::size_t{1} << 24, unsigned threads = 1,
                             Utf8Judge* judge = nullptr);

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_DECODED_TEXT_H
