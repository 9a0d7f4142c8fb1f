// Line splitting over the four line ends GEDCOM files use.
#include "import/line_scanner.h"

namespace genlist::import {

template <bool kVector>
LineScanner<kVector>::LineScanner(std::string_view text, std::size_t start,
                                  std::uint64_t first_line, bool no_cr)
    : text_(text), pos_(start), line_(first_line - 1) {
  if constexpr (kVector) note_vector_scan();
  // Each scan of an individual's lines in a file without CRs would search the rest of the
  // record for one.
  next_cr_ = no_cr ? text_.size() : find(pos_, '\r');
  next_lf_ = find(pos_, '\n');
}

template class LineScanner<true>;
template class LineScanner<false>;

}  // namespace genlist::import
