// The data generators' random numbers: a fixed sequence for a seed (splitmix64), so a generator
// gives the same bytes for the same arguments on every machine.
#ifndef GENLIST_BENCH_RNG_H
#define GENLIST_BENCH_RNG_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

/// A seeded source of pseudo-random numbers.
struct Rng {
  std::uint64_t state;
  /// The next 64 bits of the sequence.
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  /// A number from 0 to n - 1.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  /// A number from 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }
  /// True in `percent` cases of 100.
  bool chance(unsigned percent) { return below(std::size_t{100}) < percent; }
  /// One entry of a list.
  std::string_view pick(std::span<const std::string_view> list) { return list[below(list.size())]; }
};

#endif  // GENLIST_BENCH_RNG_H
