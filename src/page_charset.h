// Whether the page's text is UTF-8, and so whether the page declares that character set.
#ifndef GENLIST_PAGE_CHARSET_H
#define GENLIST_PAGE_CHARSET_H

#include "record_table.h"

namespace genlist {

/// True when the shown text of the records (identifier, names and dates) holds a byte of 0x80
/// or above and every value holding one is valid UTF-8, a sequence cut short at a value's very
/// end counting as valid.
bool page_text_is_utf8(const RecordTable& table);

}  // namespace genlist

#endif  // GENLIST_PAGE_CHARSET_H
