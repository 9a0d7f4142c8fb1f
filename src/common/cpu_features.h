// Which vector instructions the fast paths may use: chosen once from the processor for both
// programs, and capped by the one switch that tests and fuzz targets use to hold every fast path
// to its portable twin, whose output must be the same.
#ifndef GENLIST_CPU_FEATURES_H
#define GENLIST_CPU_FEATURES_H

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
/// Defined where the build holds AVX2 code beside the portable code, to be chosen at run time.
#define GENLIST_AVX2_CODE 1
#endif

namespace genlist {

/// The vector instructions a path may use, each level with those of the levels below it.
enum class VectorLevel : std::uint8_t { kPortable, kSse2, kAvx2 };

/// Whether this build and processor have the instructions of `level`.
bool can_use(VectorLevel level);

/// The level every vector path takes: the highest this processor has, at most the cap.
VectorLevel vector_level();

/// Whether the fast paths that are not vector code are taken (quick tests of the usual records,
/// arrays that stand in for a hash table, lines found without reading a record anew); false
/// only under PathCap(VectorLevel::kPortable).
bool fast_paths();

/// Caps vector_level() while it lives; VectorLevel::kPortable sends every fast path to its
/// portable twin. Made and dropped while no other thread runs the paths (tests, fuzz targets).
class PathCap {
 public:
  /// Holds the paths to `most` and below.
  explicit PathCap(VectorLevel most);
  PathCap(const PathCap&) = delete;
  PathCap& operator=(const PathCap&) = delete;
  /// Gives back the cap there was before.
  ~PathCap();

 private:
  std::uint8_t before_;
};

}  // namespace genlist

#endif  // GENLIST_CPU_FEATURES_H
