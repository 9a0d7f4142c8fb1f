// Fixed-size arrays in memory of their own, asked for in huge pages: the tables the linked page
// looks people up in at random.
#ifndef GENLIST_HUGE_ARRAY_H
#define GENLIST_HUGE_ARRAY_H

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>

namespace genlist {

/// `size` zero-initialised elements of a trivial type, in huge pages where the system gives
/// them; only the pages written take memory.
// Measured: looking names and identifiers up at random in arrays of 4 KiB pages cost more in
// page-table walks than in the reads themselves on a million people.
template <class T>
class HugeArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  HugeArray() = default;
  explicit HugeArray(std::size_t size) : size_(size) {
    if (size == 0) return;
    bytes_ = size * sizeof(T);
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, bytes_, MADV_HUGEPAGE);  // a hint: without it the array works as well
    data_ = static_cast<T*>(p);
  }
  HugeArray(const HugeArray&) = delete;
  HugeArray& operator=(const HugeArray&) = delete;
  HugeArray(HugeArray&& o) noexcept { *this = std::move(o); }
  HugeArray& operator=(HugeArray&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(bytes_, o.bytes_);
    return *this;
  }
  ~HugeArray() {
    if (data_ != nullptr) ::munmap(data_, bytes_);
  }

  /// Element i.
  T& operator[](std::size_t i) { return data_[i]; }
  /// Element i.
  const T& operator[](std::size_t i) const { return data_[i]; }
  /// The first element.
  T* data() { return data_; }
  /// The first element.
  const T* data() const { return data_; }
  /// Number of elements.
  std::size_t size() const { return size_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace genlist

#endif  // GENLIST_HUGE_ARRAY_H
