// Sizing the identifier table.
#include "xref_table.h"

namespace genlist::import {

void XrefTable::reset(std::size_t count) {
  // At most half full, so a probe rarely passes more than a slot or two.
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  slots_.assign(size, Slot{kEmpty, 0, 0, {}});
  mask_ = size - 1;
}

}  // namespace genlist::import
