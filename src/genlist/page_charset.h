// The page's character set: whether the text a page shows is UTF-8, so that the page can say so
// and a server that names no character set does not leave the browser guessing.
#ifndef GENLIST_PAGE_CHARSET_H
#define GENLIST_PAGE_CHARSET_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "genlist/line_reader.h"

namespace genlist {

class RecordTable;
struct StoredShown;

/// The header line that declares a page UTF-8; it follows "<html>\n".
inline constexpr std::string_view kUtf8Declaration = "<meta charset=\"utf-8\">\n";

/// Whether `text` is valid UTF-8, its last sequence allowed to stop short as a cut line leaves it.
bool is_utf8_to_its_end(std::string_view text);

/// What bytes are as text: all ASCII, UTF-8 beyond ASCII (the last sequence may stop short), or
/// neither.
enum class TextKind : std::uint8_t { kAscii, kUtf8, kInvalid };
/// The kind of `text`, with the compares `scan` names, which can_scan() must allow; every way
/// gives the same kind, so this serves the tests.
TextKind text_kind(std::string_view text, LineEndScan scan);
/// is_utf8_to_its_end() with the compares `scan` names, as text_kind() takes them.
bool is_utf8_to_its_end(std::string_view text, LineEndScan scan);

/// What the quick look at a record's shown slots finds: every text ASCII, every text UTF-8 (some
/// byte of the slots beyond ASCII, maybe outside the texts), or unsure, for the rule to tell.
enum class QuickVerdict : std::uint8_t { kAscii, kUtf8, kUnsure };
/// The quick look at the shown slots of a table's record, with the compares `scan` names, which
/// can_scan() must allow; every way gives the same verdict, so this serves the tests.
QuickVerdict quick_verdict(const StoredShown& stored, LineEndScan scan);

/// The character set of a table's page text, judged record by record as the records are stored.
class PageCharset {
 public:
  /// Takes the shown slots of the record just stored, while its bytes are still in the cache.
  void add(const StoredShown& stored);
  /// Takes the texts of many records joined by ASCII bytes, as a page's entries hold them, as
  /// add() would take them; false, taking nothing, when only the texts one by one can tell (some
  /// are not UTF-8, or a character stops short at a text's end).
  bool add_joined(std::string_view joined);
  /// Whether the page text taken so far has a byte >= 0x80 and all of it is UTF-8.
  bool is_utf8() const { return beyond_ascii_ && !other_; }
  /// Whether the answer is known whatever text comes: some text was not UTF-8.
  bool settled() const { return other_; }

 private:
  using Quick = QuickVerdict (*)(const StoredShown&);
  using Joined = TextKind (*)(const char*, std::size_t);
  using Valid = bool (*)(const char*, std::size_t);
  /// The quick look with the compares fastest_scan() chooses.
  static Quick fastest_quick();
  /// The kind of joined texts with the compares fastest_scan() chooses.
  static Joined fastest_joined();
  /// Whether joined texts are UTF-8, with the compares fastest_scan() chooses.
  static Valid fastest_valid();

  Quick quick_ = fastest_quick();
  Joined joined_ = fastest_joined();
  Valid valid_ = fastest_valid();
  bool beyond_ascii_ = false;  // some text holds a byte of 0x80 or above
  bool other_ = false;         // some text is not UTF-8
};

/// Whether a page of `table` declares UTF-8: its shown text has a byte >= 0x80, all of it UTF-8.
bool page_text_is_utf8(const RecordTable& table);

}  // namespace genlist

#endif  // GENLIST_PAGE_CHARSET_H
