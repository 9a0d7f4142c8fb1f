// A list kept in the parts it was made in, one per thread of the first pass, read as one list.
#ifndef GENLIST_IMPORT_PARTED_LIST_H
#define GENLIST_IMPORT_PARTED_LIST_H

#include <cstddef>
#include <utility>
#include <vector>

namespace genlist::import {

/// The parts of a list, in order, indexed as if they were joined, which costs neither the time
/// nor the memory of joining them; with few parts (one a thread), finding an index's is short.
template <class T>
class PartedList {
 public:
  /// Number of elements in all the parts.
  std::size_t size() const { return starts_.back(); }
  /// True when no part has an element.
  bool empty() const { return size() == 0; }
  /// Element `i` of the joined list (i < size()).
  const T& operator[](std::size_t i) const {
    const std::size_t k = part_of(i);
    return parts_[k][i - starts_[k]];
  }
  /// Element `i` of the joined list (i < size()).
  T& operator[](std::size_t i) {
    const std::size_t k = part_of(i);
    return parts_[k][i - starts_[k]];
  }
  /// Takes the parts over, in order.
  void assign(std::vector<std::vector<T>> parts) {
    parts_ = std::move(parts);
    starts_.assign(1, 0);
    for (const std::vector<T>& part : parts_) starts_.push_back(starts_.back() + part.size());
  }

 private:
  std::size_t part_of(std::size_t i) const {
    std::size_t k = 0;
    while (i >= starts_[k + 1]) ++k;
    return k;
  }
  std::vector<std::vector<T>> parts_;
  // Index of each part's first element, and the size at the end.
  std::vector<std::size_t> starts_ = std::vector<std::size_t>(1, 0);
};

}  // namespace genlist::import

#endif  // GENLIST_IMPORT_PARTED_LIST_H
