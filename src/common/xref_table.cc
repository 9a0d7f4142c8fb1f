// Sizing the identifier table and its keyed hash.
#include "common/xref_table.h"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace genlist {

XrefTable::~XrefTable() {
  if (slots_ != nullptr) ::munmap(slots_, bytes_);
}

void XrefTable::reset(std::size_t count) {
  // At most half full, so a probe rarely passes more than a slot or two.
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  if (slots_ != nullptr) ::munmap(slots_, bytes_);
  slots_ = nullptr;
  bytes_ = size * sizeof(Slot);
  void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, bytes_, MADV_HUGEPAGE);  // a hint: without it the table works as well
  slots_ = static_cast<Slot*>(p);
  mask_ = size - 1;
  hash_.reseed();
}

}  // namespace genlist
