// One read of a whole text for everything the character-set stage asks of it: whether it is
// ASCII, whether it is valid UTF-8, and whether normal form C would leave it as it is.
#ifndef GENLIST_IMPORT_UTF8_FACTS_H
#define GENLIST_IMPORT_UTF8_FACTS_H

#include <cstddef>
#include <string_view>

namespace genlist::import {

/// What one scan of a text found.
struct Utf8Facts {
  /// Every byte is below 0x80.
  bool ascii = true;
  /// The bytes are valid UTF-8 (as valid_utf8 judges).
  bool valid = true;
  /// Valid, and normal form C certainly leaves the text as it is (as nfc_unchanged judges).
  bool nfc = true;
  /// Valid, and no byte is a CR: the line reading need not look for one (a scan that finds the
  /// text invalid stops there, and leaves this false).
  bool no_cr = true;
};

/// The facts of `bytes` in one pass, as is_ascii, valid_utf8, nfc_unchanged and a search for a CR
/// give them, 16 or 32 bytes at a time as vector_level() allows (the tests try every level).
Utf8Facts utf8_facts(std::string_view bytes);

/// The same facts from is_ascii, valid_utf8, nfc_unchanged and a search for a CR, one pass each:
/// the twin that tests hold utf8_facts to.
Utf8Facts utf8_facts_by_parts(std::string_view bytes);

/// Facts of a text, found by up to `threads` threads in pieces cut after line feeds (no
/// character reaches across one), and kept for the next question about the same text: the
/// charset detection and the decoding ask about the same bytes, which would otherwise read the
/// whole file twice (docs/performance.md, "genlist-import against its I/O floor").
class Utf8Judge {
 public:
  /// Judges with up to `threads` threads; under PathCap(VectorLevel::kPortable) with
  /// utf8_facts_by_parts, the twin.
  explicit Utf8Judge(unsigned threads) : threads_(threads) {}

  /// The facts of `bytes`, computed the first time this view is asked about.
  const Utf8Facts& facts(std::string_view bytes);

  /// True when `text` is the very view judged last and it has no CR.
  bool no_cr_in(std::string_view text) const {
    return known_ && text.data() == data_ && text.size() == size_ && facts_.no_cr;
  }

 private:
  unsigned threads_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool known_ = false;
  Utf8Facts facts_;
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_UTF8_FACTS_H
