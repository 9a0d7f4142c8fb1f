// Readable forms of text for the importer's tests: code points shown by number, and bytes
// written by number inside a string.
#ifndef GENLIST_TESTS_IMPORT_TEXT_NOTATION_H
#define GENLIST_TESTS_IMPORT_TEXT_NOTATION_H

#include <string>
#include <string_view>

namespace genlist::import::test {

/// Printable ASCII as is, other characters as <U+XXXX>, bytes that are not UTF-8 as <xNN>.
std::string code_points(std::string_view utf8);

/// Bytes written as {E9} among plain characters, so a table reads like the file: "Ren{E9}" is
/// "Ren\xE9".
std::string from_notation(std::string_view notation);

/// UTF-8 text as UTF-16 in the byte order asked for, without a byte-order mark.
std::string utf16(std::string_view utf8, bool little_endian);

/// ASCII text as UTF-32 in the byte order asked for, without a byte-order mark.
std::string utf32(std::string_view ascii, bool little_endian);

}  // namespace genlist::import::test

#endif  // GENLIST_TESTS_IMPORT_TEXT_NOTATION_H
